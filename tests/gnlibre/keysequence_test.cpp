/*
 * Checks GenerarRMT, which draws the next number for a company, table and column from the counter
 * table GN_CORMT and the numbers already stored in the named table. The library works on its own
 * connection, m_library, while set-up rows and checks go through ctx(), so the tests see what a
 * call left in the database. The cases inside one process cover how a number is chosen, refused
 * requests and errors. The concurrency test starts helper processes that connect, wait for a
 * signal and then draw numbers at the same time.
 */
#include "gnlibre/keysequence.h"

#include "host/runtime/exception.h"

#include "tests/gnlibre/helper_process.h"
#include "tests/gnlibre/library_db_test.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <numeric>
#include <optional>

namespace varnel {
namespace {

using Request = std::vector<Variant>;

// The order company, table, column is the one the helper process uses for its request too. The
// company goes in as 32 bits, so 65537 reaches the call uncut.
Request request(int company, const QString& table = QStringLiteral("GN_DLOGF"),
                const QString& column = QStringLiteral("RMT_FLAG")) {
    return {Variant(int32_t(company)), Variant(table), Variant(column)};
}

class GenerarRmtTest : public test::LibraryDbTest {
protected:
    // The connection is handed over unopened, and most tests here call GenerarRMT without opening
    // it first.
    void prepare() override { m_keys.setLibraryConnection(&m_library); }

    // Both tables have to be emptied, because a leftover in either one would raise the next
    // number.
    void clear() {
        ctx().exec(QStringLiteral("DELETE FROM GN_CORMT"));
        ctx().exec(QStringLiteral("DELETE FROM GN_DLOGF"));
    }
    void addFlagRow(int company, int number) {
        ctx().exec(QStringLiteral("INSERT INTO GN_DLOGF (COD_EMPR, RMT_FLAG) VALUES (%1, %2)")
                       .arg(company)
                       .arg(number));
    }
    // Counts the rows of all companies and tables, so a second row under another spelling of the
    // name would show.
    int counterRows() {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")).toInt();
    }
    // The table name is compared as given: pass the upper-case form, which is how the row is
    // stored even when the request spelled it otherwise.
    QVariant counter(int company, const QString& table = QStringLiteral("GN_DLOGF")) {
        return ctx().scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = %1 "
                                           "AND NOM_TABL = '%2'")
                                .arg(company)
                                .arg(table));
    }

    // Runs `callers` helper processes at once, `each` numbers apiece; answers all numbers and
    // prints the time per number.
    std::vector<int> numbersFromProcesses(int callers, int each, int company) {
        // The password travels apart from the arguments, since the helper reads it from its
        // environment.
        const ConnectionSettings& s = ctx().settings();
        std::vector<std::unique_ptr<test::HelperProcess>> helpers;
        for (int i = 0; i < callers; ++i) {
            helpers.push_back(std::make_unique<test::HelperProcess>(
                QStringList{QStringLiteral("numbers"), s.driver, s.server, s.database, s.user,
                            QString::number(each), QString::number(company),
                            QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")},
                s.password));
        }
        // All helpers must be connected before the first one is released. Otherwise connecting
        // would count in the wall time and the callers might not overlap.
        for (auto& h : helpers)
            h->waitReady();
        QElapsedTimer wall;
        wall.start();
        for (auto& h : helpers)
            h->go();
        std::vector<int> all;
        qint64 callerMicros = 0;
        for (auto& h : helpers) {
            // A failed helper is reported with its error output, and the loop still collects the
            // others.
            EXPECT_EQ(h->finish(), 0) << h->errors().toStdString();
            for (const QString& line : h->outputLines()) {
                // The prefix "elapsed_us " has 11 characters, so mid(11) leaves the digits. The
                // slowest caller's time is kept.
                if (line.startsWith(QLatin1String("elapsed_us ")))
                    callerMicros = std::max(callerMicros, line.mid(11).toLongLong());
                else
                    all.push_back(line.toInt());
            }
        }
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        // With 8 callers of 500 numbers and a wall time of 2000 ms this gives 0.5 ms per number,
        // while a caller busy for those 2000 ms saw 4 ms per call.
        const double perNumberMs = wallMs / double(callers * each);
        const double perCallMs = double(callerMicros) / 1000.0 / double(each);
        std::cout << "[ timing ] " << test::backendName(backend()).toStdString() << ", " << callers
                  << " caller(s) x " << each << ": " << perNumberMs << " ms per number (wall "
                  << wallMs << " ms), " << perCallMs << " ms per call seen by one caller"
                  << std::endl;
        // The number of callers is part of the key, so the runs with 1 and 8 callers in one test
        // do not overwrite each other.
        RecordProperty("ms_per_number_" + std::to_string(callers), std::to_string(perNumberMs));
        return all;
    }

    GnKeySequence m_keys;
};

struct CounterCase {
    const char* name;
    std::optional<int> counterBefore; // nullopt: no counter row
    // Read only when counterBefore holds a value, so the null case gives a 0 that is never
    // written.
    bool counterNull;                 // the row exists with RMT_MAXI null
    std::vector<int> tableNumbers;    // RMT_FLAG of company 1
    QString table;
    // The first call must answer this and the second call one more.
    int expected;
};

// The answer is one more than the larger of the counter and the table's highest number for the
// company: 10 and 15 give 16, 20 and 15 give 21, nothing at all gives 1.
TEST_P(GenerarRmtTest, NextNumberFromCounterAndTable) {
    const CounterCase cases[] = {
        {"no counter row, empty table", std::nullopt, false, {}, "GN_DLOGF", 1},
        {"no counter row, table holds numbers", std::nullopt, false, {3, 7}, "GN_DLOGF", 8},
        {"counter behind the table", 10, false, {15}, "GN_DLOGF", 16},
        {"counter ahead of the table", 20, false, {15}, "GN_DLOGF", 21},
        {"lower-case name finds the upper-case row", 10, false, {}, "gn_dlogf", 11},
        {"new row from a lower-case name", std::nullopt, false, {2}, "Gn_DlogF", 3},
        // Regression: a null counter took the insert path and broke the key on every call.
        {"null counter is updated in place", 0, true, {4}, "GN_DLOGF", 5},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        if (c.counterBefore)
            ctx().exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', %1)")
                           .arg(c.counterNull ? QStringLiteral("NULL")
                                              : QString::number(*c.counterBefore)));
        for (const int n : c.tableNumbers)
            addFlagRow(1, n);
        addFlagRow(2, 90); // another company's numbers never count

        EXPECT_EQ(m_keys.GenerarRMT(request(1, c.table)), c.expected);
        // One row must remain whether the call inserted the counter or updated it.
        EXPECT_EQ(counterRows(), 1);
        EXPECT_EQ(counter(1).toInt(), c.expected);
        // The table has not changed in between, so this number can only come from the stored
        // counter.
        EXPECT_EQ(m_keys.GenerarRMT(request(1, c.table)), c.expected + 1);
    }
}

TEST_P(GenerarRmtTest, CompanyKeepsItsLow16Bits) {
    clear();
    // 65537 is company 1 once cut to 16 bits; -1 stays -1.
    EXPECT_EQ(m_keys.GenerarRMT(request(65537)), 1);
    // Getting 2 here shows that 65537 and 1 share one counter row.
    EXPECT_EQ(m_keys.GenerarRMT(request(1)), 2);
    EXPECT_EQ(m_keys.GenerarRMT(request(-1)), 1);
    EXPECT_EQ(counter(-1).toInt(), 1);
}

TEST_P(GenerarRmtTest, RefusesNamesThatAreNoPlainIdentifier) {
    const Request bad[] = {
        request(1, QStringLiteral("GN_DLOGF; DROP TABLE GN_CORMT")),
        request(1, QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG) FROM GN_CORMT --")),
        request(1, QString()),
        request(1, QStringLiteral("1GN")),
        {Variant(int32_t(1)), Variant(QStringLiteral("GN_DLOGF"))},
    };
    // Opened beforehand, so statements sent while connecting cannot disturb the count compared
    // below.
    m_library.open();
    for (const Request& r : bad) {
        const uint64_t before = m_library.statementCount();
        try {
            m_keys.GenerarRMT(r);
            ADD_FAILURE() << "accepted " << r[1].toString().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.kind(), ErrorKind::General) << e.what();
        }
        // An unchanged count means the request was refused before anything reached the database.
        EXPECT_EQ(m_library.statementCount(), before);
    }
}

// The counter row for GN_NOEXI exists but the table does not, so the call fails at the database
// and must leave the 10 as it was.
TEST_P(GenerarRmtTest, DatabaseErrorRollsBackAndLeavesNoTransactionOpen) {
    clear();
    ctx().exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_NOEXI', 10)"));
    try {
        m_keys.GenerarRMT(request(1, QStringLiteral("GN_NOEXI"), QStringLiteral("RMT_FLAG")));
        ADD_FAILURE() << "a missing table gave a number";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Database) << e.what();
    }
    EXPECT_EQ(counter(1, QStringLiteral("GN_NOEXI")).toInt(), 10);
    // Regression: a transaction left open after the error made every later call fail.
    EXPECT_EQ(m_keys.GenerarRMT(request(1)), 1);
}

// The request itself is valid, which leaves the missing connection as the cause of the error.
TEST(GenerarRmtWithoutConnection, SaysSo) {
    GnKeySequence keys;
    try {
        keys.GenerarRMT(request(1));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
    }
}

TEST_P(GenerarRmtTest, ConcurrentProcessesGetDistinctGapFreeNumbers) {
    clear();
    // Company 2 has a counter of its own, so this run does not move the one checked below. The
    // list is compared unsorted: a lone caller must get 1 to 500 in order.
    const std::vector<int> single = numbersFromProcesses(1, 500, 2);
    std::vector<int> expectedSingle(500);
    std::iota(expectedSingle.begin(), expectedSingle.end(), 1);
    EXPECT_EQ(single, expectedSingle);

    // Callers interleave, so the numbers are sorted first. Equality with 1 to 4000 then rules out
    // both duplicates and gaps.
    std::vector<int> all = numbersFromProcesses(8, 500, 1);
    std::sort(all.begin(), all.end());
    std::vector<int> expected(4000);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(counter(1).toInt(), 4000);
}

VARNEL_INSTANTIATE_DB_TEST(GenerarRmtTest);

} // namespace
} // namespace varnel
