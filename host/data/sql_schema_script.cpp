/*
 * Writes one CREATE script for a list of declared tables in the spelling of a given dialect, and
 * maps a declared column type to that dialect's own. For each table schemaScript decides how the
 * numbered column gets its values, settles the key, fills the placeholders of the dialect's
 * patterns, and then appends an optional sequence, the table, its indexes and any trigger
 * statements, in that order. The patterns come from the dialect's traits. A declaration that does
 * not fit throws, so a caller gets a whole script or none.
 */
#include "sql_dialect.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <algorithm>
#include <utility>

namespace varnel {

namespace {

// Hands back its own argument by reference, so the name has to outlive the result; schemaScript
// keeps such a reference to table.name through a whole turn of its loop.
const QString& checked(const QString& name, const QString& table) {
    if (!isSqlIdentifier(name))
        throw Exception(QStringLiteral("The schema declares '%1' in table '%2', which is not a "
                                       "plain identifier")
                            .arg(name, table));
    return name;
}

QString joined(const QStringList& names, const QString& table) {
    for (const QString& name : names)
        checked(name, table);
    return names.join(QStringLiteral(", "));
}

// Names by placeholder ("table" for "{table}").
using Names = QList<std::pair<QString, QString>>;

// With "table" paired to PAGOS, "SEQ_{table}" becomes "SEQ_PAGOS". Pairs are applied in list
// order, and a placeholder that has no pair stays in the text as it is.
QString filled(QString pattern, const Names& names) {
    for (const auto& [placeholder, name] : names)
        pattern.replace(u'{' + placeholder + u'}', name);
    return pattern;
}

// Each line gets its own dashes, because a line break inside the text would end the comment and
// leave the rest as SQL. The result ends with a line break, so a statement can follow directly.
QString comment(const QString& text) {
    QString out;
    for (const QString& line : text.split(u'\n'))
        out += QStringLiteral("-- ") + line + u'\n';
    return out;
}

// How the table's numbered column is numbered here.
struct Numbering {
    bool any = false;
    bool byTrigger = false;  // the zero form: a trigger replaces 0 (or NULL)
    bool bySequence = false; // ... from a sequence of its own
};

Numbering numberingOf(const SchemaTable& table, const SqlSchemaForms& forms) {
    Numbering n;
    n.any = table.numbering != SchemaNumbering::None;
    if (!n.any)
        return n;
    // True where the database numbers a row by itself when the column is left out, by an identity
    // clause or because the numbered column is the key. Without either, a trigger has to do it for
    // every kind of numbering.
    const bool numbersLeftOut = !forms.identity.isEmpty() || forms.numberedColumnIsTheKey;
    n.byTrigger =
        !numbersLeftOut || table.numbering == SchemaNumbering::Zero ||
        (table.numbering == SchemaNumbering::ZeroToo && !forms.zeroNumberingRestatesColumns);
    // A sequence implies a trigger, so no table gets a sequence without the statements that draw
    // from it.
    n.bySequence = n.byTrigger && !forms.sequence.isEmpty();
    return n;
}

} // namespace

// The first entry for the type wins. A spelling such as "VARCHAR({length})" with length 30 gives
// "VARCHAR(30)"; one without the placeholder ignores the length.
QString SqlDialect::columnType(FieldType type, int length) const {
    for (const auto& [declared, spelled] : m_traits.schema.columnTypes)
        if (declared == type)
            return QString(spelled).replace(QLatin1String("{length}"), QString::number(length));
    throw Exception(
        QStringLiteral("The %1 dialect has no column type for a declared kind").arg(name()));
}

QString SqlDialect::schemaScript(const QList<SchemaTable>& tables) const {
    const SqlSchemaForms& forms = m_traits.schema;
    const SqlScriptSyntax& syntax = m_traits.scriptSyntax;
    QString script =
        comment(QStringLiteral("The payroll, timetable and general-library tables, "
                               "written from their declaration for %1.")
                    .arg(name()) +
                (forms.header.isEmpty() ? QString() : u'\n' + forms.header.join(u'\n')));
    // GO follows each statement, but the slash follows blocks alone: splitSqlScript ends other
    // statements at their semicolon. A caller must therefore pass true for a trigger body.
    const auto append = [&](const QString& statement, bool block) {
        script += statement;
        if (syntax.goBatches)
            script += QStringLiteral("\nGO");
        else if (syntax.slashEndsBlocks && block)
            script += QStringLiteral("\n/");
        script += u'\n';
    };

    for (const SchemaTable& table : tables) {
        const QString& t = checked(table.name, table.name);
        const Numbering numbering = numberingOf(table, forms);
        if (numbering.any) {
            const auto numbered = std::find_if(
                table.columns.begin(), table.columns.end(),
                [&](const SchemaColumn& column) { return column.name == table.numbered; });
            // An integer, so that every database can number it (SQLite's rowid is one).
            if (numbered == table.columns.end() || numbered->type != FieldType::Integer)
                throw Exception(QStringLiteral("Table '%1' numbers '%2', which is none of its "
                                               "integer columns")
                                    .arg(t, table.numbered));
        }
        QStringList key = table.key;
        QList<SchemaIndex> indexes = table.indexes;
        // Where the numbered column has to be the whole key, a key (CENTRO, ID) numbered by ID
        // becomes (ID), and CENTRO moves to an index named by the declaration. Key and indexes are
        // copies, so the declaration itself is not altered.
        if (numbering.any && forms.numberedColumnIsTheKey && key != QStringList{table.numbered}) {
            if (table.restOfKeyIndex.isEmpty())
                throw Exception(QStringLiteral("Table '%1' names no index for the rest of its "
                                               "key")
                                    .arg(t));
            QStringList rest = key;
            rest.removeAll(table.numbered);
            indexes.append({table.restOfKeyIndex, rest});
            key = {table.numbered};
        }
        QStringList columns;
        QStringList numberedColumns;
        for (const SchemaColumn& column : table.columns) {
            columns.append(checked(column.name, t));
            // For columns A, ID, B numbered by ID this gives "A, NEXT VALUE FOR {sequence}, B".
            // The inner placeholder is filled further down, once the sequence name is in the list.
            numberedColumns.append(column.name == table.numbered
                                       ? QStringLiteral("NEXT VALUE FOR {sequence}")
                                       : column.name);
        }
        Names names = {
            {QStringLiteral("table"), t},
            {QStringLiteral("column"), table.numbered},
            {QStringLiteral("storedColumn"), nameSpellings(table.numbered).value(0)},
            {QStringLiteral("sequence"),
             filled(forms.sequenceName, {{QStringLiteral("table"), t}})},
            {QStringLiteral("trigger"), filled(forms.triggerName, {{QStringLiteral("table"), t}})},
            {QStringLiteral("columns"), joined(columns, t)},
        };
        names.append({QStringLiteral("numberedColumns"),
                      filled(numberedColumns.join(QStringLiteral(", ")), names)});

        script += u'\n';
        if (!table.note.isEmpty())
            script += comment(table.note);
        if (numbering.bySequence)
            append(filled(forms.sequence, names) + u';', false);

        QStringList items;
        for (const SchemaColumn& column : table.columns) {
            QString item = column.name + u' ' + columnType(column.type, column.length);
            // The identity clause gives way to a sequence, so that a column is not numbered from
            // two sources.
            if (numbering.any && column.name == table.numbered && !numbering.bySequence &&
                !forms.identity.isEmpty())
                item += u' ' + forms.identity;
            // This looks at the key as settled above: a column moved out to the index is NOT NULL
            // here only if it is declared as required.
            if (column.required || (forms.keyColumnsNotNull && key.contains(column.name)))
                item += QStringLiteral(" NOT NULL");
            if (column.type == FieldType::DateTime && !forms.dateTimeCheck.isEmpty()) {
                const QString check = forms.dateTimeCheck.arg(column.name);
                item += column.required
                            ? QStringLiteral(" CHECK (%1)").arg(check)
                            : QStringLiteral(" CHECK (%1 IS NULL OR %2)").arg(column.name, check);
            }
            items.append(item);
        }
        if (!key.isEmpty())
            items.append(
                filled(forms.keyConstraint, {{QStringLiteral("table"), t},
                                             {QStringLiteral("columns"), joined(key, t)}}));
        // The note ends with a line break, so four blanks follow it to indent the constraint like
        // the other items.
        if (!table.unique.isEmpty())
            items.append((table.uniqueNote.isEmpty()
                              ? QString()
                              : comment(table.uniqueNote) + QStringLiteral("    ")) +
                         filled(forms.uniqueConstraint,
                                {{QStringLiteral("table"), t},
                                 {QStringLiteral("columns"), joined(table.unique, t)}}));
        append(QStringLiteral("CREATE TABLE %1 (\n    %2\n);")
                   .arg(t, items.join(QStringLiteral(",\n    "))),
               false);

        for (const SchemaIndex& index : indexes)
            append(QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                       .arg(checked(index.name, t), t, joined(index.columns, t)),
                   false);
        // The triggers come last because they refer to the table, and they are passed as blocks
        // for the sake of the slash line.
        if (numbering.byTrigger)
            for (const QString& statement : forms.zeroNumbering)
                append(filled(statement, names), true);
    }
    return script;
}

} // namespace varnel
