#pragma once

#include "data_export.h"

#include <QList>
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
VARNEL_DATA_EXPORT QStringList sqlParamNames(const QString& sql);
VARNEL_DATA_EXPORT PositionalStatement toPositional(const QString& sql);
// The "?" markers of a positional statement, outside quotes, as PostgreSQL's numbered ones
// ($1, $2, ...); *count receives their number.
VARNEL_DATA_EXPORT QString numberedMarkers(const QString& sql, int* count);

// Keeps the "{IF <tag>}" ... "{fi}" sections that the dialect keeps (markers removed) and
// drops the others. Tags ignore letter case. Throws Exception for a section without "{fi}".
VARNEL_DATA_EXPORT QString resolveDialectSections(const QString& sql, const SqlDialect& dialect);

// One statement of a script, as a driver runs it, and the line of the script it starts on.
struct SqlScriptStatement {
    QString sql;
    int line = 0;
};

// Splits a script into statements the way the dialect's own tools do: SQLite and PostgreSQL
// end statements with ";" outside quotes, comments, dollar-quoted bodies and BEGIN ... END of
// a CREATE; SQL Server ends batches with a line "GO"; Oracle ends statements with ";" and
// PL/SQL blocks with a line "/". Leading comments and the final ";" are left out; statements
// that are only comments are dropped.
VARNEL_DATA_EXPORT QList<SqlScriptStatement> splitSqlScript(const QString& script,
                                                            const SqlDialect& dialect);

// True for a plain ASCII identifier (letters, digits, underscore; not starting with a digit):
// the only table and column names this system puts into statement text.
VARNEL_DATA_EXPORT bool isSqlIdentifier(const QString& name);

} // namespace varnel
