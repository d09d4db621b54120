#pragma once

#include "host/core/scripted_messages.h"

#include <QString>

#include <cstdio>

namespace varnel {

// The run's progress on standard error: a bar with the count and the teacher being processed,
// redrawn in place on a terminal and one line per step otherwise (a log file stays readable).
class TerminalProgress {
public:
    explicit TerminalProgress(std::FILE* stream = stderr);
    void show(int position, int total, const QString& item);
    // Ends the bar's line, so that what is written next starts on a line of its own.
    void endLine();

private:
    std::FILE* m_stream;
    bool m_terminal;
    bool m_lineOpen = false;
    qsizetype m_lastWidth = 0;
};

// The messages of a run without a screen: each is recorded and written as one line (errors to
// standard error, the others to standard output) once the progress line is ended. Questions
// answer No.
class RunMessages : public MessageBackend {
public:
    explicit RunMessages(TerminalProgress& progress)
        : m_progress(progress)
        , m_messages(true)
        , m_unwritten(false) {}
    MessageAnswer show(MessageKind kind, const QString& title, const QString& text) override;
    const QList<ShownMessage>& shown() const { return m_shown; }
    // Quiet: only errors are written; the others are still recorded.
    void setQuiet(bool on) { m_quiet = on; }

private:
    TerminalProgress& m_progress;
    bool m_quiet = false;
    ScriptedMessages m_messages;
    ScriptedMessages m_unwritten;
    QList<ShownMessage> m_shown;
};

} // namespace varnel
