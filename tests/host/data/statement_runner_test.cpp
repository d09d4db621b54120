// Statements prepared once per connection and text, run again with other values.

#include "data_fixture.h"

#include "host/data/database.h"
#include "host/data/statement_runner.h"

#include "host/runtime/exception.h"

#include <QSqlQuery>

using namespace varnel;
using namespace varnel::test;

namespace {

// Every test starts from employees 1001, 1002 and 1003 under contract C1, and reads them through a
// connection of its own, held in db. Because the rows are fixed, each lookup has one exact answer:
// asking from 1002 must give 1002 and 1003.
class PreparedStatementTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // A skip or a fatal failure only returns from the function that raised it, so the base
        // set-up can come back without a usable database. Checking here keeps ctx() from being
        // used in that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        db.setConnectionSettings(ctx().settings());
        for (int e = 1; e <= 3; ++e)
            insertNovelty(1000 + e, "C1", 1, "2024-03-31 00:00:00");
    }
    void TearDown() override {
        // The test's own connection goes first, before the base class tears down what it was
        // opened on.
        db.close();
        DataFixture::TearDown();
    }

    // The employees the lookup finds at or above `from`.
    QList<double> employeesFrom(StatementRunner& runner, double from) {
        // The text is the same constant on every call and only the bound value differs, which is
        // what lets a kept statement be reused.
        QSqlQuery q = runner.runBound(kLookup, {QVariant(from)});
        const DataPacket packet = runner.readAll(q);
        QList<double> found;
        for (const auto& row : packet.rows)
            found << row[0].toDouble();
        return found;
    }

    // The ORDER BY matters: the tests compare whole lists, so the row order must not depend on the
    // backend.
    const QString kLookup = QStringLiteral(
        "SELECT cod_empl FROM nm_noved WHERE cod_empr = 1 AND cod_empl >= ? ORDER BY cod_empl");
    SDatabase db;
};

} // namespace

TEST_P(PreparedStatementTest, TheSameTextRunsAgainWithEachCallsValues) {
    StatementRunner runner = db.runner();
    // Read as a starting mark, so whatever was counted earlier stays out of the difference.
    const uint64_t before = db.statementCount();
    EXPECT_EQ(employeesFrom(runner, 1002), (QList<double>{1002, 1003}));
    EXPECT_EQ(employeesFrom(runner, 1003), (QList<double>{1003}));
    EXPECT_EQ(employeesFrom(runner, 1001), (QList<double>{1001, 1002, 1003}));
    EXPECT_EQ(db.statementCount() - before, 3u); // each run is sent and counted
}

// Guards against a kept statement being run again under a caller still reading its rows.
TEST_P(PreparedStatementTest, ASelectStillBeingReadIsNotRunAgainUnderItsReader) {
    if (GetParam() == Backend::Postgres)
        GTEST_SKIP() << "a streamed PostgreSQL result ends when any other statement runs";
    StatementRunner runner = db.runner();
    QSqlQuery outer = runner.runBound(kLookup, {QVariant(1001.0)});
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toDouble(), 1001);
    // Same text, other value, while outer stands on 1001. Rebinding the statement outer reads from
    // would lose its remaining rows, 1002 and 1003, which are checked next.
    EXPECT_EQ(employeesFrom(runner, 1003), (QList<double>{1003}));
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toDouble(), 1002);
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.value(0).toDouble(), 1003);
    EXPECT_FALSE(outer.next());
}

// Guards against statements kept across a connection closed and opened again, or across a
// table made again with other columns.
TEST_P(PreparedStatementTest, AReopenedConnectionOrARebuiltTablePreparesAfresh) {
    {
        StatementRunner runner = db.runner();
        EXPECT_EQ(employeesFrom(runner, 1003), (QList<double>{1003}));
    }
    // The block above has already ended its runner, so none is alive when the connection closes.
    db.close();
    {
        StatementRunner runner = db.runner(); // connects again under another session
        EXPECT_EQ(employeesFrom(runner, 1002), (QList<double>{1002, 1003}));
    }

    StatementRunner runner = db.runner();
    // With SELECT * the columns come from the table, so this one text must give one column before
    // the rebuild and two after it.
    const QString read = QStringLiteral("SELECT * FROM bench_probe WHERE a >= ?");
    runner.runPlain(QStringLiteral("CREATE TABLE bench_probe (a INTEGER)"));
    runner.runPlain(QStringLiteral("INSERT INTO bench_probe VALUES (1)"));
    QSqlQuery first = runner.runBound(read, {QVariant(0)});
    EXPECT_EQ(runner.readAll(first).columns.size(), 1);
    runner.runPlain(QStringLiteral("DROP TABLE bench_probe"));
    runner.runPlain(QStringLiteral("CREATE TABLE bench_probe (a INTEGER, b INTEGER)"));
    runner.runPlain(QStringLiteral("INSERT INTO bench_probe VALUES (1, 2)"));
    QSqlQuery second = runner.runBound(read, {QVariant(0)});
    const DataPacket packet = runner.readAll(second);
    ASSERT_EQ(packet.columns.size(), 2);
    ASSERT_EQ(packet.rows.size(), 1);
    EXPECT_EQ(packet.rows[0][1].toInt(), 2);
    runner.runPlain(QStringLiteral("DROP TABLE bench_probe"));
}

VARNEL_INSTANTIATE_DB_TEST(PreparedStatementTest);
