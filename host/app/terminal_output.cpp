#include "terminal_output.h"

#include <unistd.h>

namespace varnel {

namespace {

constexpr int kBarWidth = 30;

} // namespace

TerminalProgress::TerminalProgress(std::FILE* stream)
    : m_stream(stream)
    , m_terminal(isatty(fileno(stream)) == 1) {}

void TerminalProgress::show(int position, int total, const QString& item) {
    const int done = total > 0 ? int(qint64(kBarWidth) * qBound(0, position, total) / total) : 0;
    const QString line = QStringLiteral("[%1%2] %3/%4 %5")
                             .arg(QString(done, u'#'), QString(kBarWidth - done, u'-'))
                             .arg(position)
                             .arg(total)
                             .arg(item);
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
    if (!m_lineOpen)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_lineOpen = false;
    m_lastWidth = 0;
}

MessageAnswer RunMessages::show(MessageKind kind, const QString& title, const QString& text) {
    m_progress.endLine();
    ScriptedMessages& to = m_quiet && kind != MessageKind::Error ? m_unwritten : m_messages;
    const MessageAnswer answer = to.show(kind, title, text);
    m_shown.append(to.shown().constLast());
    return answer;
}

} // namespace varnel
