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

QStringList sqlOf(const QList<SchemaStatement>& statements) {
    QStringList out;
    for (const auto& s : statements)
        out.append(s.sql);
    return out;
}

TEST(SchemaScriptSplit, KeepsWhatBelongsToOneStatement) {
    struct Case {
        const char* name;
        const SqlDialect* dialect;
        const char* script;
        QStringList expected;
    };
    const Case cases[] = {
        {"semicolon in a quoted text",
         &kSqlite,
         "INSERT INTO t VALUES ('a;b');\nSELECT 1;",
         {"INSERT INTO t VALUES ('a;b')", "SELECT 1"}},
        {"doubled quote does not close the text",
         &kSqlite,
         "SELECT 'it''s; here';SELECT 2",
         {"SELECT 'it''s; here'", "SELECT 2"}},
        {"comments are not statements",
         &kSqlite,
         "-- a; comment\n/* more; */\nSELECT 1; -- tail\n",
         {"SELECT 1"}},
        {"trigger body up to its END",
         &kSqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END;\nSELECT "
         "1;",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END",
          "SELECT 1"}},
        {"CASE ... END inside a trigger body",
         &kSqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END; "
         "SELECT 1",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END",
          "SELECT 1"}},
        {"word containing END is no END",
         &kSqlite,
         "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET FEC_END = 1; END;",
         {"CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE t SET FEC_END = 1; END"}},
        {"dollar-quoted body",
         &kPostgres,
         "CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN NEW.a := 1; RETURN NEW; END $$ LANGUAGE "
         "plpgsql;\nSELECT 1;",
         {"CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN NEW.a := 1; RETURN NEW; END $$ LANGUAGE "
          "plpgsql",
          "SELECT 1"}},
        {"tagged dollar quote holding $$",
         &kPostgres,
         "SELECT $x$ a $$; b $x$; SELECT 2",
         {"SELECT $x$ a $$; b $x$", "SELECT 2"}},
        {"last statement without semicolon",
         &kPostgres,
         "SELECT 1;\nSELECT 2\n",
         {"SELECT 1", "SELECT 2"}},
        {"GO ends a batch, not a statement",
         &kSqlServer,
         "CREATE TABLE a (x INT);\nCREATE INDEX i ON a (x);\nGO\n-- note\ngo  \nCREATE TRIGGER t "
         "ON a AFTER INSERT AS\nBEGIN\n  SELECT 1;\nEND;\nGO",
         {"CREATE TABLE a (x INT);\nCREATE INDEX i ON a (x);",
          "CREATE TRIGGER t ON a AFTER INSERT AS\nBEGIN\n  SELECT 1;\nEND;"}},
        {"GO inside a word is no separator",
         &kSqlServer,
         "SELECT GOAL FROM t\nGO\n",
         {"SELECT GOAL FROM t"}},
        {"PL/SQL block up to the slash line",
         &kOracle,
         "CREATE SEQUENCE s;\nCREATE OR REPLACE TRIGGER t BEFORE INSERT ON a FOR EACH ROW\nBEGIN\n "
         " :NEW.x := s.NEXTVAL;\nEND;\n/\nCREATE TABLE b (y NUMBER);",
         {"CREATE SEQUENCE s",
          "CREATE OR REPLACE TRIGGER t BEFORE INSERT ON a FOR EACH ROW\nBEGIN\n  :NEW.x := "
          "s.NEXTVAL;\nEND;",
          "CREATE TABLE b (y NUMBER)"}},
        {"anonymous block",
         &kOracle,
         "BEGIN NULL; END;\n/\nSELECT 1 FROM DUAL;",
         {"BEGIN NULL; END;", "SELECT 1 FROM DUAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sqlOf(splitSqlScript(QString::fromUtf8(c.script), *c.dialect)), c.expected);
    }
}

TEST(SchemaScriptSplit, GivesTheLineEachStatementStartsOn) {
    const auto statements =
        splitSqlScript(QStringLiteral("-- head\n\nSELECT 1;\n  SELECT\n 2;"), kSqlite);
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0].line, 3);
    EXPECT_EQ(statements[1].line, 4);
}

TEST(SchemaScriptSplit, FindsWhatTheStatementsCreate) {
    const auto statements = splitSqlScript(
        QStringLiteral("CREATE TABLE a (x INT); CREATE INDEX i ON a (x); CREATE SEQUENCE s;"
                       "CREATE OR REPLACE FUNCTION f() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;"
                       "create table if not exists b (y int)"),
        kPostgres);
    const QList<SchemaObject> expected = {{SchemaObject::Type::Table, QStringLiteral("A")},
                                          {SchemaObject::Type::Sequence, QStringLiteral("S")},
                                          {SchemaObject::Type::Function, QStringLiteral("F")},
                                          {SchemaObject::Type::Table, QStringLiteral("B")}};
    EXPECT_EQ(createdObjects(statements), expected);
}

// Column names of each CREATE TABLE, in order, upper case.
std::map<QString, QStringList> tableColumns(const SqlDialect& dialect) {
    static const QRegularExpression lineComment(QStringLiteral("--[^\n]*"));
    static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                            QStringLiteral("CONSTRAINT"), QStringLiteral("CHECK"),
                                            QStringLiteral("FOREIGN")};
    std::map<QString, QStringList> tables;
    const auto statements = splitSqlScript(schemaScriptText(dialect), dialect);
    for (const auto& statement : statements) {
        const auto objects = createdObjects({statement});
        if (objects.isEmpty() || objects[0].type != SchemaObject::Type::Table)
            continue;
        QString body = statement.sql;
        body.remove(lineComment);
        body = body.mid(body.indexOf(u'(') + 1);
        body.chop(body.size() - body.lastIndexOf(u')'));
        QStringList columns;
        int depth = 0;
        QString item;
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
            if (c == u',' && depth == 0)
                flush();
            else
                item += c;
        }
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
            EXPECT_EQ(statement.sql.count(QStringLiteral("CREATE ")), 1)
                << statement.sql.toStdString();
            EXPECT_EQ(statement.sql.count(u'('), statement.sql.count(u')'));
        }
    }
}

} // namespace
} // namespace varnel
