/*
 * Works out which tables, sequences and functions a script's statements create, and asks a dialect
 * for its script and file name, so that installing, looking up and dropping share one list.
 */
#include "schema_script.h"

#include "payroll_schema.h"

#include <QRegularExpression>

namespace varnel {

QList<SchemaObject> createdObjects(const QList<SchemaStatement>& statements) {
    static const QRegularExpression create(
        QStringLiteral(
            R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(TABLE|SEQUENCE|FUNCTION)\s+(?:IF\s+NOT\s+EXISTS\s+)?)"
            R"(([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<SchemaObject> objects;
    for (const SchemaStatement& statement : statements) {
        // The pattern is anchored at CREATE, so indexes, triggers and inserts are passed over.
        // "create table if not exists nm_contr (...)" gives a Table named NM_CONTR.
        const auto match = create.match(statement.sql);
        if (!match.hasMatch())
            continue;
        const QString kind = match.captured(1).toUpper();
        const SchemaObject::Type type = kind == u"TABLE"      ? SchemaObject::Type::Table
                                        : kind == u"SEQUENCE" ? SchemaObject::Type::Sequence
                                                              : SchemaObject::Type::Function;
        objects.append({type, match.captured(2).toUpper()});
    }
    return objects;
}

QString schemaScriptName(const SqlDialect& dialect) {
    return dialect.traits().schemaScript;
}

QString schemaScriptText(const SqlDialect& dialect) {
    return dialect.schemaScript(payrollSchema());
}

} // namespace varnel
