#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace varnel::test {

// A virtual X server of the test process's own (Xvfb on a display it picks free) with a small
// window manager (openbox), so that windows are decorated, activated and closed as on a desk.
class XDisplay {
public:
    ~XDisplay();

    // Starts both; false (and why) when a program is missing or does not come up.
    bool start(QString* why);
    void stop();

    QString name() const { return m_name; } // ":93"

    // Runs xdotool with these arguments on the display, at most timeoutMs; its standard output.
    // Fails the test when xdotool cannot run or does not finish in time.
    QString xdotool(const QStringList& arguments, int timeoutMs = 10000, bool* ok = nullptr) const;

    // Which of the programs the suite needs are missing.
    static QStringList missingPrograms();

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_name;
};

// The display of this test process, started by main() before the first test; null when it
// could not start (the tests then skip, or fail when CI is "true").
XDisplay* display();
QString displayProblem();

} // namespace varnel::test
