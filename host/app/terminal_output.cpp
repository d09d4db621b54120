/*
 * Makes text printable on a terminal, draws the progress bar and writes the messages of a run
 * without a screen. RunMessages holds a reference to the TerminalProgress and closes its open line
 * before writing, so a message does not land behind the bar. The open-line flag and the last width
 * are the state that show() and endLine() share.
 */
#include "terminal_output.h"

#include "command_output.h"

#include <QRegularExpression>

#include <unistd.h>

namespace varnel {

namespace {

constexpr int kBarWidth = 30;

bool reordersText(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString terminalText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A line feed becomes \x0A, so one text stays on one line, and an escape character becomes
        // \x1B.
        if (u < 0x20 || u == 0x7F)
            out += QString::asprintf("\\x%02X", unsigned(u));
        else if ((u >= 0x80 && u <= 0x9F) || reordersText(u))
            out += QString::asprintf("\\u%04X", unsigned(u));
        else
            out += c;
    }
    return out;
}

TerminalProgress::TerminalProgress(std::FILE* stream)
    : m_stream(stream)
    , m_terminal(isatty(fileno(stream)) == 1) {}

QString TerminalProgress::bar(int position, int total) {
    // The product is widened to 64 bits before the division, and the position is clamped for the
    // bar only; 3 of 40 gives 90 / 40 = 2 marks and 28 dashes.
    const int done = total > 0 ? int(qint64(kBarWidth) * qBound(0, position, total) / total) : 0;
    return QStringLiteral("[%1%2] %3/%4")
        .arg(QString(done, u'#'), QString(kBarWidth - done, u'-'))
        .arg(position)
        .arg(total);
}

std::optional<std::pair<int, int>> TerminalProgress::parse(const QString& line) {
    static const QRegularExpression pattern(QStringLiteral("^\\[[#-]*\\] (\\d+)/(\\d+)( |$)"));
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

void TerminalProgress::show(int position, int total, const QString& item) {
    const QString line = bar(position, total) + u' ' + terminalText(item);
    QByteArray out = line.toLocal8Bit();
    if (m_terminal) {
        // Blanks over what a longer previous line left behind.
        const qsizetype width = line.size();
        if (width < m_lastWidth)
            out += QByteArray(m_lastWidth - width, ' ');
        m_lastWidth = width;
        std::fprintf(m_stream, "\r%s", out.constData());
        m_lineOpen = true;
    } else {
        std::fprintf(m_stream, "%s\n", out.constData());
    }
    std::fflush(m_stream);
}

void TerminalProgress::endLine() {
    // Without a terminal no line is ever left open, so this writes nothing.
    if (!m_lineOpen)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_lineOpen = false;
    m_lastWidth = 0;
}

MessageAnswer RunMessages::show(MessageKind kind, const QString& title, const QString& text) {
    m_progress.endLine();
    const MessageAnswer answer =
        kind == MessageKind::Question ? MessageAnswer::No : MessageAnswer::Ok;
    // Recorded before the quiet test, so shown() and errorSince() also see what was not printed.
    m_shown.append({kind, title, text, answer});
    if (kind == MessageKind::Error) {
        reportFailure(m_command, text);
    } else if (!m_quiet) {
        QString line =
            QString::fromUtf8(messageKindTag(kind)) + QStringLiteral(": ") + terminalText(text);
        if (kind == MessageKind::Question)
            line += QStringLiteral(" [No]");
        standardOutput() << line << '\n';
        standardOutput().flush();
    }
    return answer;
}

// Passing the size of shown() taken before a step finds only the errors since then. The pointer is
// into m_shown, so the next show() may invalidate it.
const ShownMessage* RunMessages::errorSince(qsizetype from) const {
    for (qsizetype i = from; i < m_shown.size(); ++i)
        if (m_shown[i].kind == MessageKind::Error)
            return &m_shown[i];
    return nullptr;
}

} // namespace varnel
