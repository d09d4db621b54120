/*
 * Checks that splitSqlScript cuts a script into statements without the closing semicolon, dropping
 * comments and empty statements.
 */
#include "tests/support/db_context.h"

using namespace varnel::test;

TEST(SplitSqlScript, StatementsSplitOnlyAtTopLevelSemicolons) {
    struct Case {
        const char* name;
        const char* script;
        QStringList expected;
    };
    // Semicolons inside quotes, a BEGIN ... END body or a $$ body belong to the statement. In the
    // trigger case the one after x = 1 stays, and the one after END does the splitting. Three bare
    // semicolons give an empty list.
    const Case cases[] = {
        {"plain",
         "CREATE TABLE a (x INT);\nCREATE TABLE b (y INT);",
         {"CREATE TABLE a (x INT)", "CREATE TABLE b (y INT)"}},
        {"semicolon in text", "INSERT INTO a VALUES ('x;y');", {"INSERT INTO a VALUES ('x;y')"}},
        {"comments dropped",
         "-- one; two\nSELECT 1; /* a; b */ SELECT 2",
         {"SELECT 1", "SELECT 2"}},
        {"trigger body",
         "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = 1; END; SELECT 3",
         {"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = 1; END", "SELECT 3"}},
        {"dollar body",
         "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;",
         {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql"}},
        {"empty statements", ";;\n;", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitSqlScript(QString::fromLatin1(c.script)), c.expected);
    }
}
