/*
 * Reports the progress of several companies at once. On a terminal it keeps a board, one bar per
 * running company and a total line, which is erased and redrawn in place; on other streams it
 * appends plain lines. Each company passes through started, advanced and finished, which maintain
 * the list that both forms read. Other output to the same screen must go through line, or between
 * clearBoard and redraw, or it would break the count of lines to erase.
 */
#include "district_progress.h"

#include "terminal_output.h"

#include <unistd.h>

namespace varnel {

namespace {

constexpr qint64 kRedrawMs = 100;

// The negative width pads the number on the right to six columns, which fits any qint16 with its
// sign and keeps the bars aligned.
QString companyLabel(qint16 company) {
    return QStringLiteral("empresa %1").arg(company, -6);
}

} // namespace

DistrictProgress::DistrictProgress(int companies, bool shown, std::FILE* stream)
    : m_stream(stream)
    , m_shown(shown)
    , m_terminal(isatty(fileno(stream)) == 1)
    , m_companies(companies) {}

DistrictProgress::~DistrictProgress() {
    close();
}

DistrictProgress::Running* DistrictProgress::find(qint16 company) {
    for (Running& r : m_running)
        if (r.company == company)
            return &r;
    return nullptr;
}

void DistrictProgress::started(qint16 company) {
    m_running.append(Running{company});
    if (!m_shown)
        return;
    if (m_terminal)
        draw(true);
    else
        write(companyLabel(company) + QStringLiteral(" comienza"));
}

void DistrictProgress::advanced(qint16 company, int position, int total) {
    Running* r = find(company);
    if (!r)
        return;
    r->position = position;
    r->total = total;
    if (!m_shown)
        return;
    if (m_terminal) {
        draw(false);
        return;
    }
    // Logs only when the tenth changes: 37 of 120 gives 3, and the next line comes at 48. The
    // product is widened so it cannot overflow, and an empty total counts as complete.
    const int tenth = total > 0 ? int(qint64(position) * 10 / total) : 10;
    if (tenth != r->loggedTenth) {
        r->loggedTenth = tenth;
        write(companyLabel(company) + u' ' + TerminalProgress::bar(position, total));
    }
}

// The company's last position must be added before its entry is removed, or its teachers would
// drop out of the total.
void DistrictProgress::finished(qint16 company, const QString& outcome, double seconds) {
    if (Running* r = find(company))
        m_teachersDone += r->position;
    m_running.removeIf([company](const Running& r) { return r.company == company; });
    ++m_done;
    if (!m_shown)
        return;
    if (m_terminal) {
        draw(true);
        return;
    }
    write(companyLabel(company) +
          QStringLiteral(" terminó: %1, %2 s").arg(outcome).arg(seconds, 0, 'f', 1));
    write(totalLine());
}

// The text is printed even when progress is not shown; only the board around it depends on that.
void DistrictProgress::line(const QString& text) {
    clear();
    std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_stream);
    if (m_shown && m_terminal)
        draw(true);
}

void DistrictProgress::clearBoard() {
    clear();
}

void DistrictProgress::redraw() {
    if (m_shown && m_terminal && !m_running.isEmpty())
        draw(true);
}

// Emptying the list also keeps a later redraw from bringing the board back.
void DistrictProgress::close() {
    clear();
    m_running.clear();
}

QString DistrictProgress::totalLine() const {
    int teachers = m_teachersDone;
    for (const Running& r : m_running)
        teachers += r.position;
    return QStringLiteral("total: %1 de %2 empresas terminadas; %3 docentes procesados")
        .arg(m_done)
        .arg(m_companies)
        .arg(teachers);
}

// Unforced calls within 100 ms of the last drawing are skipped; starts and finishes force one, so
// the set of bars stays current.
void DistrictProgress::draw(bool force) {
    if (!force && m_sinceDraw.isValid() && m_sinceDraw.elapsed() < kRedrawMs)
        return;
    m_sinceDraw.start();
    QStringList lines;
    for (const Running& r : m_running)
        lines.append(companyLabel(r.company) + u' ' + TerminalProgress::bar(r.position, r.total));
    lines.append(totalLine());
    clear();
    std::fputs(lines.join(u'\n').toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    // The last line has no newline, so the cursor stays on it: three companies and the total make
    // 4 lines, and clear moves up 3.
    m_drawnLines = int(lines.size());
}

// Back to the board's first line, and blank from there to the end of the screen.
void DistrictProgress::clear() {
    if (m_drawnLines == 0)
        return;
    std::fputc('\r', m_stream);
    if (m_drawnLines > 1)
        std::fprintf(m_stream, "\x1b[%dA", m_drawnLines - 1);
    std::fputs("\x1b[J", m_stream);
    std::fflush(m_stream);
    m_drawnLines = 0;
}

void DistrictProgress::write(const QString& text) {
    std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_stream);
}

} // namespace varnel
