/*
 * Runs the program's window as a child process, steers it with xdotool on the test's display and
 * follows it through the trace it writes on standard error. Output is cut into m_lines, and m_next
 * marks the first line that no wait has passed yet, so waits must come in the order in which the
 * program writes. Sending keys does not wait for the program to react; a test pairs it with a wait
 * for the trace line that proves the reaction.
 */
#include "tests/gui/gui_session.h"

#include "tests/host/app/demo_database.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace varnel::test {

namespace {

// xdotool reads the title as a regular expression, hence the escaped dots.
const QString kMainTitle = QStringLiteral("^GESTION ADMON\\. DE REC\\. HUMANOS");

bool isTrace(const QString& line) {
    return line.startsWith(QLatin1String("focus: ")) ||
           line.startsWith(QLatin1String("message: ")) ||
           line.startsWith(QLatin1String("answer: ")) || line.startsWith(QLatin1String("at: "));
}

} // namespace

// Keeps a reference to `x`, so the display must outlive the session.
GuiSession::GuiSession(XDisplay& x, const DbContext& ctx)
    : m_x(x) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so that a password inherited from the caller's environment cannot stand in
    // when the settings have none.
    env.remove(QStringLiteral("VARNEL_DB_PASSWORD"));
    if (!ctx.settings().password.isEmpty())
        env.insert(QStringLiteral("VARNEL_DB_PASSWORD"), ctx.settings().password);
    // A folder that does not exist keeps the settings of whoever runs the tests out of the
    // session.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QStringLiteral("/nonexistent/varnel-test-config"));
    env.insert(QStringLiteral("DISPLAY"), x.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VARNEL_LOCALE"), QStringLiteral("es_CO"));
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral(VARNEL_BINARY),
                    {QStringLiteral("gui"), QStringLiteral("--trace"), QStringLiteral("--database"),
                     databaseUrl(ctx), QStringLiteral("--company"), QStringLiteral("1"),
                     QStringLiteral("--user"), QStringLiteral("PRUEBA")});
    // With standard input closed, a read by the program ends at once instead of hanging the test.
    m_process.closeWriteChannel();
}

GuiSession::~GuiSession() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Output comes in pieces of any size: "focus: A\nfoc" adds one line and leaves "foc" in m_partial
// for the next call. Decoding whole lines only also keeps a multi-byte UTF-8 character from being
// split.
void GuiSession::readLines() {
    m_partial += m_process.readAllStandardError();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

// --sync makes xdotool block until a window matches. Passing `ok` makes a timeout an empty answer
// here and not a test failure, so the caller decides what it means.
QString GuiSession::waitForWindow(const QString& titlePattern, int timeoutMs) {
    bool ok = false;
    const QString found =
        m_x.xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern},
                    timeoutMs, &ok);
    // Parents are listed before their children: the first is the frame.
    return ok ? found.split(u'\n', Qt::SkipEmptyParts).value(0) : QString();
}

QString GuiSession::mainWindow() {
    const QString window = waitForWindow(kMainTitle);
    if (window.isEmpty()) {
        readLines();
        ADD_FAILURE() << "the window did not open: " << errors().toStdString();
        return {};
    }
    activate(window);
    return window;
}

void GuiSession::activate(const QString& window) {
    m_x.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

// `keys` is a list separated by spaces: "Tab Return" is two presses, "ctrl+a" is one.
void GuiSession::key(const QString& keys) {
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    arguments += keys.split(u' ', Qt::SkipEmptyParts);
    m_x.xdotool(arguments);
}

void GuiSession::doubleClick(int x, int y) {
    m_x.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                 QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// The text goes as one argument, so its spaces are typed and not taken as separators.
void GuiSession::type(const QString& text) {
    m_x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

QString GuiSession::waitFor(const QString& prefix, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readLines();
        for (int i = m_next; i < m_lines.size(); ++i)
            if (m_lines[i].startsWith(prefix)) {
                // With the lines "focus: A", "message: M", "focus: B", a wait for "message: "
                // moves m_next to 2; the next wait for "focus: " finds B, and A can no longer be
                // waited for.
                m_next = i + 1;
                return m_lines[i];
            }
        // Tested after the search, so the last lines of a program that has just ended are still
        // looked at.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            break;
        // Short slices let the loop notice the deadline soon, even when the program writes
        // nothing.
        m_process.waitForReadyRead(50);
    }
    ADD_FAILURE() << "no trace line \"" << prefix.toStdString() << "\"; after line " << m_next
                  << " of:\n"
                  << m_lines.join(u'\n').toStdString() << "\n"
                  << (running() ? "still running" : "the program ended");
    return {};
}

// Sees only what an earlier wait has already read, and leaves m_next where it is.
QStringList GuiSession::focusSince() const {
    QStringList names;
    for (int i = m_next; i < m_lines.size(); ++i)
        if (m_lines[i].startsWith(QLatin1String("focus: ")))
            names.append(m_lines[i].mid(7));
    return names;
}

QString GuiSession::focusAfter(const QString& keys) {
    key(keys);
    // A focus line not yet waited for would be taken as the answer, so consume earlier ones before
    // calling this. The 7 is the length of "focus: "; after a timeout the result stays empty.
    return waitFor(QStringLiteral("focus: "), 10000).mid(7);
}

void GuiSession::waitForMessage(const QString& text, int timeoutMs) {
    waitFor(QStringLiteral("message: ") + text, timeoutMs);
    // The message line alone does not mean that the box has the keyboard; a key sent before its
    // button has the focus could go to another window.
    waitFor(QStringLiteral("focus: QPushButton in qt_msgbox_buttonbox"), 10000);
}

int GuiSession::finish(int timeoutMs) {
    // Waiting for a program that has ended already answers false.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) {
        readLines();
        ADD_FAILURE() << "varnel gui did not end; it wrote:\n" << m_lines.join(u'\n').toStdString();
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // Collects the last output, so that errors() is complete after the program's end.
    readLines();
    if (m_process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "varnel gui crashed; it wrote:\n" << m_lines.join(u'\n').toStdString();
        return -1;
    }
    return m_process.exitCode();
}

bool GuiSession::running() const {
    return m_process.state() != QProcess::NotRunning;
}

QString GuiSession::errors() const {
    QStringList other;
    for (const QString& line : m_lines)
        if (!isTrace(line))
            other.append(line);
    // A program that dies may never write its last newline, so the unfinished line is shown as
    // well.
    if (!m_partial.isEmpty())
        other.append(QString::fromUtf8(m_partial));
    return other.join(u'\n');
}

} // namespace varnel::test
