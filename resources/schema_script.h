#pragma once

#include "host/data/sql_dialect.h"
#include "host/data/sql_statement.h"

#include <QList>
#include <QString>

namespace varnel {

using SchemaStatement = SqlScriptStatement;

// What a script creates that a rebuild must drop (indexes and triggers go with their table).
struct SchemaObject {
    using Type = SqlObjectType;
    Type type = Type::Table;
    QString name;
    friend bool operator==(const SchemaObject&, const SchemaObject&) = default;
};

// The tables, sequences and functions the statements create, in the order they are created.
QList<SchemaObject> createdObjects(const QList<SchemaStatement>& statements);

// The dialect's script written from the declared schema (payroll_schema.h), and the name of
// its file (in messages, and as installed for a site's administrator).
QString schemaScriptText(const SqlDialect& dialect);
QString schemaScriptName(const SqlDialect& dialect);

} // namespace varnel
