#pragma once

#include "tests/gui/x_display.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace varnel::test {

class DbContext;

// One `varnel gui --trace` on the test's X display, driven with real key presses through
// xdotool. The trace on standard error ("focus: NAME", "message: KIND: TEXT", "answer: ...")
// says where the keyboard is and which message box waits, so the test waits for that instead
// of sleeping.
class GuiSession {
public:
    GuiSession(XDisplay& x, const DbContext& ctx);
    ~GuiSession(); // ends a window left open by a failed test

    // The frame's X window, once it is shown and active; empty (and a failure) after 20 s.
    QString mainWindow();
    // A shown window whose title matches the pattern; empty after timeoutMs.
    QString waitForWindow(const QString& titlePattern, int timeoutMs = 20000);
    void activate(const QString& window);

    // Key presses and typing, to whatever has the keyboard.
    void key(const QString& keys);
    void type(const QString& text);
    // A double click of the first mouse button at a point of the screen.
    void doubleClick(int x, int y);

    // The next trace line from the one after the last line waited for, that starts with
    // `prefix`; earlier lines are skipped. Fails the test and answers empty after timeoutMs.
    QString waitFor(const QString& prefix, int timeoutMs = 30000);
    // The focus lines seen since the last waited-for line, the names only.
    QStringList focusSince() const;
    // Presses `keys` and answers the name of the control that the focus then moves to.
    QString focusAfter(const QString& keys);
    // A message box whose text starts so is up and has the keyboard.
    void waitForMessage(const QString& text, int timeoutMs = 120000);

    // Waits for the program to end by itself: its exit code, or -1 for a crash or a hang
    // (with a failure naming it and what it wrote).
    int finish(int timeoutMs = 30000);
    bool running() const;
    // What the program wrote on standard error besides the trace.
    QString errors() const;

private:
    void readLines();

    XDisplay& m_x;
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    int m_next = 0;
};

} // namespace varnel::test
