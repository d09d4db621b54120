/*
 * Provides a private X screen with a window manager and runs xdotool commands on it. start()
 * brings up Xvfb, learns the display name from it, and only then starts openbox, which needs that
 * name. xdotool() depends on the same name, so it is of use only after start() has answered true.
 * A start that fails halfway and the destructor both clean up through stop().
 */
#include "tests/gui/x_display.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace varnel::test {

namespace {

// Sets DISPLAY for a child process only; the test process's own environment stays as it was.
QProcessEnvironment onDisplay(const QString& name) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name);
    return env;
}

} // namespace

XDisplay::~XDisplay() {
    stop();
}

// Collects every absent program, so that the reason names them all at once.
QStringList XDisplay::missingPrograms() {
    QStringList missing;
    for (const char* program : {"Xvfb", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missing.append(QString::fromLatin1(program));
    return missing;
}

bool XDisplay::start(QString* why) {
    if (const QStringList missing = missingPrograms(); !missing.isEmpty()) {
        *why = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    // The server picks a free display and writes its number to standard output.
    m_server = std::make_unique<QProcess>();
    // Warnings on standard error must not mix with the display number, and they are kept for the
    // failure text.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The number may come in pieces, and only the newline proves it complete: without that test
    // the "1" of "12\n" could pass for display 1.
    QByteArray number;
    const QDeadlineTimer serverUp(15000);
    while (!number.contains('\n') && !serverUp.hasExpired() &&
           m_server->state() != QProcess::NotRunning) {
        m_server->waitForReadyRead(100);
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        *why = QStringLiteral("Xvfb did not start: ") +
               QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
        stop();
        return false;
    }
    // An answer of "99\n" becomes ":99".
    m_name = u':' + QString::fromLatin1(number.trimmed());

    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(onDisplay(m_name));
    m_windowManager->setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager->start(QStringLiteral("openbox"), {});
    // The manager is up once it has published its desktops.
    const QDeadlineTimer managerUp(15000);
    // A probe may fail while openbox is still starting, so each round runs a new one. Output that
    // is no number converts to 0 and counts as not ready.
    while (!managerUp.hasExpired()) {
        QProcess probe;
        probe.setProcessEnvironment(onDisplay(m_name));
        probe.start(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")});
        if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0 && probe.readAllStandardOutput().trimmed().toInt() > 0)
            return true;
        QThread::msleep(50);
    }
    *why = QStringLiteral("openbox did not start on ") + m_name;
    stop();
    return false;
}

void XDisplay::stop() {
    // The window manager goes first, while the server it is connected to still runs.
    for (std::unique_ptr<QProcess>* p : {&m_windowManager, &m_server}) {
        if (*p && (*p)->state() != QProcess::NotRunning) {
            (*p)->terminate();
            // A polite end lets Xvfb remove its lock file and socket; the kill is for a process
            // that ignores it for 5 s.
            if (!(*p)->waitForFinished(5000)) {
                (*p)->kill();
                (*p)->waitForFinished(5000);
            }
        }
        // `p` points at the member itself, so this empties it and a second stop() finds nothing to
        // do.
        p->reset();
    }
}

// Without `ok` a failed command is recorded as a test failure; with it, the caller alone learns of
// the failure. Either way the output read so far is returned.
QString XDisplay::xdotool(const QStringList& arguments, int timeoutMs, bool* ok) const {
    QProcess process;
    process.setProcessEnvironment(onDisplay(m_name));
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // A search with --sync could otherwise go on waiting for its window after the test has given
    // up.
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    const bool success =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = success;
    else if (!success)
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString()
                      << (finished ? " failed: " : " timed out ")
                      << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace varnel::test
