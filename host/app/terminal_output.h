#pragma once

#include "host/core/scripted_messages.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <utility>

namespace varnel {

// Text from the data or the user made safe to print on a terminal: control characters (C0,
// DEL, C1, and so every escape sequence) and the bidirectional controls that reorder what is
// shown are written as \xHH or \uHHHH; everything else is left as it is.
QString terminalText(const QString& text);

// The run's progress on standard error: a bar with the count and the teacher being processed,
// redrawn in place on a terminal and one line per step otherwise (a log file stays readable).
class TerminalProgress {
public:
    explicit TerminalProgress(std::FILE* stream = stderr);
    void show(int position, int total, const QString& item);
    // Ends the bar's line, so that what is written next starts on a line of its own.
    void endLine();

    // The bar as show() draws it, without the item: "[#####-----] 3/40".
    static QString bar(int position, int total);
    // Position and total of a line that show() wrote; nullopt for any other line.
    static std::optional<std::pair<int, int>> parse(const QString& line);

private:
    std::FILE* m_stream;
    bool m_terminal;
    bool m_lineOpen = false;
    qsizetype m_lastWidth = 0;
};

// The messages of a run without a screen: each is recorded and written as one line once the
// progress line is ended: errors to standard error behind the command's prefix
// ("varnel run: "), the others to standard output behind their kind ("Información: ").
// Questions answer No.
class RunMessages : public MessageBackend {
public:
    RunMessages(TerminalProgress& progress, const char* command)
        : m_progress(progress)
        , m_command(command) {}
    MessageAnswer show(MessageKind kind, const QString& title, const QString& text) override;
    const QList<ShownMessage>& shown() const { return m_shown; }
    // The first message of the error display from the `from`th shown on; null when none.
    const ShownMessage* errorSince(qsizetype from) const;
    // Quiet: only errors are written; the others are still recorded.
    void setQuiet(bool on) { m_quiet = on; }

private:
    TerminalProgress& m_progress;
    const char* m_command;
    bool m_quiet = false;
    QList<ShownMessage> m_shown;
};

} // namespace varnel
