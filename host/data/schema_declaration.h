#pragma once

#include "field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace varnel {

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

// A column of a declared kind (SmallInt, Integer, Float, FixedChar, String, DateTime, Memo or
// Blob; each database spells them in its own way).
struct SchemaColumn {
    QString name;
    FieldType type;
    int length = 0; // FixedChar and String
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
