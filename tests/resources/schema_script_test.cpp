/*
 * Checks the schema scripts by reading their text, with no database connection. A small script
 * first pins down what splitSqlScript and createdObjects report. tableColumns then reduces a
 * dialect's script to a map from table to column names, and SQLite's map is the reference the
 * PostgreSQL, SQL Server and Oracle maps must equal. That equality lets the column order test look
 * at SQLite alone. The last test checks that the SQL Server and Oracle scripts split at the right
 * places.
 */
#include "resources/schema_script.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace varnel {
namespace {

const SqlDialect& kSqlite = SqlDialect::forDriver(QStringLiteral("SQLITE"));
const SqlDialect& kPostgres = SqlDialect::forDriver(QStringLiteral("PG"));
const SqlDialect& kSqlServer = SqlDialect::forDriver(QStringLiteral("MSSQL"));
const SqlDialect& kOracle = SqlDialect::forDriver(QStringLiteral("ORA"));

TEST(SchemaScriptSplit, FindsWhatTheStatementsCreate) {
    const auto statements = splitSqlScript(
        QStringLiteral("CREATE TABLE a (x INT); CREATE INDEX i ON a (x); CREATE SEQUENCE s;"
                       "CREATE OR REPLACE FUNCTION f() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;"
                       "create table if not exists b (y int)"),
        kPostgres);
    // Five statements give four objects: the index is not reported. Names come back in upper case
    // and in script order, whatever case the script used.
    const QList<SchemaObject> expected = {{SchemaObject::Type::Table, QStringLiteral("A")},
                                          {SchemaObject::Type::Sequence, QStringLiteral("S")},
                                          {SchemaObject::Type::Function, QStringLiteral("F")},
                                          {SchemaObject::Type::Table, QStringLiteral("B")}};
    EXPECT_EQ(createdObjects(statements), expected);
}

// Column names of each CREATE TABLE, in order, upper case.
std::map<QString, QStringList> tableColumns(const SqlDialect& dialect) {
    // Comments go before the text is scanned, since a comma or parenthesis inside one would be
    // taken for part of the column list.
    static const QRegularExpression lineComment(QStringLiteral("--[^\n]*"));
    // An item whose first word is one of these is a table constraint, not a column.
    static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                            QStringLiteral("CONSTRAINT"), QStringLiteral("CHECK"),
                                            QStringLiteral("FOREIGN")};
    std::map<QString, QStringList> tables;
    const auto statements = splitSqlScript(schemaScriptText(dialect), dialect);
    for (const auto& statement : statements) {
        // Asking about one statement at a time ties objects[0] to the text parsed below.
        const auto objects = createdObjects({statement});
        if (objects.isEmpty() || objects[0].type != SchemaObject::Type::Table)
            continue;
        QString body = statement.sql;
        body.remove(lineComment);
        body = body.mid(body.indexOf(u'(') + 1);
        // Cuts from the last closing parenthesis to the end, table options included. "x
        // NUMERIC(10,2), y INT);" has it at index 22 of 24 characters, so two are chopped.
        body.chop(body.size() - body.lastIndexOf(u')'));
        QStringList columns;
        int depth = 0;
        QString item;
        // Trimming comes first, because leading white space would make section 0 empty. An item
        // without any word adds no column.
        const auto flush = [&] {
            const QString word =
                item.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
            if (!word.isEmpty() && !constraints.contains(word))
                columns.append(word);
            item.clear();
        };
        for (const QChar c : body) {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            // A comma inside parentheses belongs to a type or constraint: "x NUMERIC(10,2), y INT"
            // splits once, giving X and Y.
            if (c == u',' && depth == 0)
                flush();
            else
                item += c;
        }
        // No comma follows the last item, so it is still waiting here.
        flush();
        tables[objects[0].name] = columns;
    }
    return tables;
}

TEST(SchemaScripts, EveryDialectHasTheSameTablesAndColumnOrder) {
    const auto sqlite = tableColumns(kSqlite);
    QStringList names;
    for (const auto& [name, columns] : sqlite)
        names.append(name);
    // The map iterates in key order, so this list is alphabetical, not in script order. A new
    // table has to be added at its sorted place.
    EXPECT_EQ(names, QStringLiteral(
                         "BI_EMPLE GN_CALEN GN_CORMT GN_DIVIP GN_DLOGE GN_DLOGF GN_EMPRE GN_LOGPR "
                         "GN_PAISE GN_PROGR GN_RGPRO NM_CONTR NM_DCADO NM_DDHOD NM_DHODO NM_GPROT "
                         "NM_NOVED NM_PARCO NM_PERIO NM_SEMHN")
                         .split(u' '));
    for (const SqlDialect* dialect : {&kPostgres, &kSqlServer, &kOracle}) {
        SCOPED_TRACE(schemaScriptName(*dialect).toStdString());
        EXPECT_EQ(tableColumns(*dialect), sqlite);
    }
}

TEST(SchemaScripts, ColumnOrderThatStatementsRelyOn) {
    // at() throws when the table is missing, which fails the test as well.
    const auto tables = tableColumns(kSqlite);
    // The process inserts novelties by position; the key counter insert names no columns.
    EXPECT_EQ(
        tables.at(QStringLiteral("NM_NOVED")),
        QStringLiteral(
            "COD_EMPR RMT_NOVE COD_EMPL NRO_CONT COD_CONC SEC_CONC FEC_PAGO FEC_REAL TIP_NOVE "
            "CAN_NOVE VAL_CUOT NUM_CUOT VAL_TOTA SAL_NOVE FOR_VACA FOR_PRI1 FOR_PRI2 FOR_CESA "
            "COD_CCOS COD_TERC ABR_APLI SEC_APLI OBS_ERVA EST_NOVE ACT_USUA ACT_HORA ACT_ESTA "
            "CAS_CONT")
            .split(u' '));
    EXPECT_EQ(tables.at(QStringLiteral("GN_CORMT")),
              QStringLiteral("COD_EMPR NOM_TABL RMT_MAXI").split(u' '));
}

TEST(SchemaScripts, EveryStatementOfTheServerScriptsIsComplete) {
    // The servers cannot run here: at least make sure no block swallowed its neighbours and
    // no statement lost its end.
    for (const SqlDialect* dialect : {&kSqlServer, &kOracle}) {
        SCOPED_TRACE(schemaScriptName(*dialect).toStdString());
        for (const auto& statement : splitSqlScript(schemaScriptText(*dialect), *dialect)) {
            SCOPED_TRACE(statement.line);
            EXPECT_TRUE(statement.sql.startsWith(QLatin1String("CREATE ")))
                << statement.sql.toStdString();
            // Two blocks run together would count 2. The search is case-sensitive and covers the
            // whole statement text, so the word in capitals inside a body counts too.
            EXPECT_EQ(statement.sql.count(QStringLiteral("CREATE ")), 1)
                << statement.sql.toStdString();
            EXPECT_EQ(statement.sql.count(u'('), statement.sql.count(u')'));
        }
    }
}

} // namespace
} // namespace varnel
