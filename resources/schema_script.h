#pragma once

#include "host/data/sql_dialect.h"

#include <QList>
#include <QString>

namespace varnel {

// One statement of a script, as a driver runs it, and the line of the script it starts on.
struct SchemaStatement {
    QString sql;
    int line = 0;
};

// What a script creates that a rebuild must drop (indexes and triggers go with their table).
struct SchemaObject {
    enum class Type { Table, Sequence, Function };
    Type type = Type::Table;
    QString name;
    friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// Splits a script into statements the way the dialect's own tools do: SQLite and PostgreSQL
// end statements with ";" outside quotes, comments, dollar-quoted bodies and BEGIN ... END of
// a CREATE; SQL Server ends batches with a line "GO"; Oracle ends statements with ";" and
// PL/SQL blocks with a line "/". Leading comments and the final ";" are left out; statements
// that are only comments are dropped.
QList<SchemaStatement> splitSchemaScript(const QString& script, SqlDialect::Kind dialect);

// The tables, sequences and functions the statements create, in the order they are created.
QList<SchemaObject> createdObjects(const QList<SchemaStatement>& statements);

// The embedded script of a dialect, and its resource name for messages.
QString schemaScriptText(SqlDialect::Kind dialect);
QString schemaScriptName(SqlDialect::Kind dialect);

} // namespace varnel
