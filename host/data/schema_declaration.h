#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel {

// The kinds of column a schema declares; each database spells them in its own way.
enum class SchemaType { SmallInt, Integer, Double, Char, VarChar, DateTime, Text, Blob };

// How the database numbers a column by itself.
enum class SchemaNumbering {
    None,
    // A row that leaves the column out (or sends NULL) takes the next number.
    LeftOut,
    // As LeftOut, and a row that sends 0 is numbered too wherever a row trigger can do it; where
    // that takes a trigger restating every column (SQL Server), only LeftOut holds.
    ZeroToo,
    // Rows are written by position with 0 in the column: every database replaces the 0.
    Zero,
};

struct SchemaColumn {
    QString name;
    SchemaType type;
    int length = 0; // Char and VarChar
    bool required = false;
};

struct SchemaIndex {
    QString name;
    QStringList columns;
};

// One table: its columns in their binding order, its key and the rest. Names are our own
// identifiers, never outside input; the writer refuses any that is not a plain identifier.
struct SchemaTable {
    QString name;
    QString note = {}; // a comment line above the table in the scripts
    QList<SchemaColumn> columns = {};
    QStringList key = {};
    QStringList unique = {}; // one UNIQUE constraint, or none
    QString uniqueNote = {};
    QList<SchemaIndex> indexes = {};
    QString numbered = {}; // the column the database numbers, or none
    SchemaNumbering numbering = SchemaNumbering::None;
    // Where the numbered column must be the key by itself (SQLite's rowid), the rest of the
    // declared key is indexed under this name.
    QString restOfKeyIndex = {};
};

} // namespace varnel
