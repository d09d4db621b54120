#include "message_dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace varnel {

namespace {

// The framework is linked by every program with widgets, so loading it is enough to put
// message boxes behind the messages on a screen. The core outlives the framework when a module
// brought it in, so the factory leaves with the library that holds its code.
struct ScreenFactoryInstaller {
    ScreenFactoryInstaller() {
        setDefaultMessageBackendFactory([]() -> std::unique_ptr<MessageBackend> {
            if (hasScreen())
                return std::make_unique<ScreenMessages>();
            return nullptr;
        });
    }
    ~ScreenFactoryInstaller() { setDefaultMessageBackendFactory({}); }
};
const ScreenFactoryInstaller kScreenFactoryInstaller;

} // namespace

bool hasScreen() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

MessageAnswer ScreenMessages::show(MessageKind kind, const QString& title, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::Plain:
        break;
    case MessageKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
    // Messages carry what the user typed and markup meant for reports: show them as written.
    box.setTextFormat(Qt::PlainText);
    if (kind == MessageKind::Question)
        box.setDefaultButton(QMessageBox::No);
    const int chosen = box.exec();
    if (kind != MessageKind::Question)
        return MessageAnswer::Ok;
    return chosen == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace varnel
