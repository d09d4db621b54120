#include "host/runtime/csv_writer.h"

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
    if (!defuse && !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

void CsvWriter::row(std::initializer_list<Cell> cells) {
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
