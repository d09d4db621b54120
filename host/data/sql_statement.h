#pragma once

#include <QString>
#include <QStringList>

namespace varnel {

class SqlDialect;

// A statement with its colon parameters turned into positional "?" markers.
struct PositionalStatement {
    QString sql;             // the text with "?" in place of each ":NAME"
    QStringList occurrences; // the parameter name of each "?", in order (repeats included)
};

// The distinct parameter names of a statement in order of first occurrence (letter case of the
// first occurrence kept; repeats in another case are the same parameter). "::" (a cast), quoted
// texts and identifiers, and comments hold no parameters.
QStringList sqlParamNames(const QString& sql);
PositionalStatement toPositional(const QString& sql);

// Keeps the "{IF <tag>}" ... "{fi}" sections that the dialect keeps (markers removed) and
// drops the others. Tags ignore letter case. Throws Exception for a section without "{fi}".
QString resolveDialectSections(const QString& sql, const SqlDialect& dialect);

// True for a plain identifier (letters, digits, underscore; not starting with a digit): the only
// table and column names our layer puts into statement text.
bool isSqlIdentifier(const QString& name);

} // namespace varnel
