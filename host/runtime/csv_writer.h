#pragma once

#include "host/runtime/runtime_export.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <vector>

namespace varnel {

// CSV text as spreadsheets read it: UTF-8, comma separated, CRLF line ends, a field quoted
// where it holds a comma, a quote or a line break (quotes doubled). A text cell that a
// spreadsheet would take for a formula (one that begins with =, +, -, @, a tab or a carriage
// return) is written quoted behind an apostrophe, so that it shows as the text it is; number
// cells are written as given.
class VARNEL_RUNTIME_EXPORT CsvWriter {
public:
    struct Cell {
        QString text;
        bool number = false;
    };
    static Cell text(QString value) { return {std::move(value), false}; }
    static Cell number(QString value) { return {std::move(value), true}; }

    void row(std::initializer_list<Cell> cells);
    void row(const std::vector<Cell>& cells);
    const QByteArray& bytes() const { return m_bytes; }

    // One field as row() writes it.
    static QString field(const Cell& cell);

private:
    void row(const Cell* begin, const Cell* end);

    QByteArray m_bytes;
};

} // namespace varnel
