/*
 * Writes what happens in the windows to standard error as lines of text. While a WindowTrace
 * lives, messages pass through TracedMessages, which logs them around a call to ScreenMessages,
 * and Qt's focusChanged signal logs the control that gains the focus. Both paths end in traceLine.
 */
#include "window_trace.h"

#include "command_output.h"

#include "host/framework/message_dialogs.h"

#include <QApplication>
#include <QWidget>

namespace varnel {

namespace {

void traceLine(const QString& line) {
    // One write, so that no other output lands inside the line.
    standardError() << line + u'\n';
    // Flushed at once, so that a reader sees the message line while its box still waits for an
    // answer.
    standardError().flush();
}

class TracedMessages : public MessageBackend {
public:
    MessageAnswer show(MessageKind kind, const QString& title, const QString& text) override {
        QString oneLine = text;
        oneLine.replace(u'\n', u' ');
        // Both texts go into one arg() call, so a %1 or %2 inside the message is not taken for a
        // placeholder.
        traceLine(QStringLiteral("message: %1: %2")
                      .arg(QString::fromUtf8(messageKindTag(kind)), oneLine));
        const MessageAnswer answer = m_screen.show(kind, title, text);
        traceLine(QStringLiteral("answer: %1")
                      .arg(answer == MessageAnswer::Yes  ? QStringLiteral("Sí")
                           : answer == MessageAnswer::No ? QStringLiteral("No")
                                                         : QStringLiteral("Aceptar")));
        return answer;
    }

private:
    ScreenMessages m_screen;
};

} // namespace

WindowTrace::WindowTrace()
    : m_traced(std::make_unique<TracedMessages>()) {
    // With this as the context object the connection ends when the trace is destroyed. The
    // QApplication must already exist here.
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        // Null when no widget of the application has the focus any more, as after a switch to
        // another program.
        if (!now)
            return;
        traceLine(QStringLiteral("focus: ") + widgetName(now));
        const QPoint at = now->mapToGlobal(QPoint(0, 0));
        traceLine(QStringLiteral("at: %1 %2 %3 %4 %5")
                      .arg(widgetName(now))
                      .arg(at.x())
                      .arg(at.y())
                      .arg(now->width())
                      .arg(now->height()));
    });
}

WindowTrace::~WindowTrace() = default;

QString WindowTrace::widgetName(const QObject* widget) {
    if (!widget)
        return {};
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QObject* named = widget->parent();
    while (named && named->objectName().isEmpty())
        named = named->parent();
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return named ? className + QStringLiteral(" in ") + named->objectName() : className;
}

} // namespace varnel
