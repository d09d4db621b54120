/*
 * Builds CSV text in memory one row at a time: each cell becomes a field, commas join the fields,
 * and the finished line is appended to the bytes as UTF-8.
 */
#include "host/runtime/csv_writer.h"

#include <span>

namespace varnel {

namespace {

bool looksLikeFormula(const QString& text) {
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString CsvWriter::field(const Cell& cell) {
    const bool defuse = !cell.number && looksLikeFormula(cell.text);
    const QString text = defuse ? u'\'' + cell.text : cell.text;
    // A defused text is quoted even when it holds no comma or quote: =1+2 becomes "'=1+2".
    if (!defuse && !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so that the outer pair stays
    // single: a"b gives "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

void CsvWriter::row(std::initializer_list<Cell> cells) {
    row(cells.begin(), cells.end());
}

void CsvWriter::row(const std::vector<Cell>& cells) {
    row(cells.data(), cells.data() + cells.size());
}

void CsvWriter::row(const Cell* begin, const Cell* end) {
    const std::span<const Cell> cells(begin, end);
    QString line;
    bool first = true;
    for (const Cell& cell : cells) {
        if (!first)
            line += u',';
        first = false;
        line += field(cell);
    }
    m_bytes += line.toUtf8() + "\r\n";
}

} // namespace varnel
