/*
 * Looks at the statements the engine sends rather than at the amounts it pays. EngineStatements
 * asks the database for the plan of the hour deletion and checks that an index serves it. DemoRun
 * processes the demo company twice, prints how many statements the first run took, and requires
 * the second run to give the same log and novelties with no more statements.
 */
#include "tests/engine/engine_fixture.h"

#include "resources/demo/demo_company.h"

#include <QRegularExpression>

#include <cstdio>

namespace varnel {
namespace {

using test::Backend;
using test::EngineTest;

class EngineStatements : public EngineTest {
protected:
    // The statement with its parameters written as literals, for EXPLAIN.
    QString withLiterals(QString sql) {
        // The placeholders are replaced as exact upper-case text, so one that is renamed or added
        // in the statement needs its literal here too. The dates are the process date and the
        // first of its month.
        const QString date = ctx().dateTimeLiteral(QStringLiteral("2026-03-31 00:00:00"));
        const QString first = ctx().dateTimeLiteral(QStringLiteral("2026-03-01 00:00:00"));
        sql.replace(QStringLiteral(":PDT_FEC_PROC"), date);
        sql.replace(QStringLiteral(":PDT_FEC_INIC"), first);
        sql.replace(QStringLiteral(":PSM_COD_EMPR"), QStringLiteral("1"));
        sql.replace(QStringLiteral(":PFL_COD_EMPL"), QStringLiteral("1001"));
        sql.replace(QStringLiteral(":PST_NRO_CONT"), QStringLiteral("'C1'"));
        return sql;
    }

    QString plan(const QStringList& lines) {
        const QString sql = withLiterals(lines.join(u'\n'));
        QStringList out;
        // EXPLAIN QUERY PLAN does not run the deletion. SQLite returns one row for each step, with
        // the readable text in the last column.
        if (backend() == Backend::Sqlite) {
            for (const QVariantList& r : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
                out << r.last().toString();
        } else {
            // A small table is cheaper to read whole; the question is whether an index serves.
            // Plain text: the server prepares neither SET nor EXPLAIN.
            QSqlQuery q(m_db);
            // The setting discourages whole-table reads but does not forbid them, so a Seq Scan
            // that still shows up means that no index could serve.
            EXPECT_TRUE(q.exec(QStringLiteral("SET enable_seqscan = off")));
            EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN ") + sql))
                << q.lastError().text().toStdString();
            while (q.next())
                out << q.value(0).toString();
        }
        return out.join(u'\n');
    }
};

TEST_P(EngineStatements, TheHourDeletionReachesTheNoveltiesByTheKeysIndex) {
    const QStringList lines = TDtmNmDphdn::hourDeletionLines(ctx().driver());
    const QString used = plan(lines);
    SCOPED_TRACE(used.toStdString());
    // SQLite releases word a full read as SCAN TABLE or as plain SCAN. The closing word boundary
    // keeps longer names such as NM_NOVED_PAGO from matching. Case is ignored because PostgreSQL
    // reports names in lower case.
    const QRegularExpression wholeTable(backend() == Backend::Sqlite
                                            ? QStringLiteral("SCAN (TABLE )?NM_NOVED\\b")
                                            : QStringLiteral("Seq Scan on nm_noved"),
                                        QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(wholeTable.match(used).hasMatch());
    EXPECT_TRUE(used.contains(QStringLiteral("NM_NOVED_PAGO"), Qt::CaseInsensitive));
    // The outer conditions are the last four lines of the statement. Without them the full read
    // has to come back, which also proves that the pattern can match. A change to
    // hourDeletionLines() has to keep these conditions last, or this cut has to change with it.
    if (backend() == Backend::Sqlite) {
        // Regression: with the conditions only inside the subquery every row is read.
        EXPECT_TRUE(wholeTable.match(plan(lines.mid(0, lines.size() - 4))).hasMatch());
    }
}

class DemoRun : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createDemoCompany(m_db, ctx().driver(), 2026);
        application().setTag(kDemoCompany);
        setProcessDate(2026, 3, 31);
        inputs.validate = true;
        inputs.subsidy = true;
    }

    int count(const QString& sql, const QVariantList& values = {}) {
        const auto r = rows(sql, values);
        return r.isEmpty() ? 0 : r[0][0].toInt();
    }
};

TEST_P(DemoRun, ARerunChangesNothingAndTheStatementsArePrinted) {
    conn.appServer().resetStatementCount();
    const QStringList log = runAll();
    // Kept in a variable because the counter is set back to zero before the second run.
    const uint64_t sent = statements();
    const QStringList first = novelties(kDemoCompany);
    ASSERT_FALSE(first.isEmpty());
    // The inactive and retired teachers, and none else, are refused.
    EXPECT_EQ(log.filter(QStringLiteral("no se encuentra activo")).size(), 2)
        << log.join(u'\n').toStdString();

    const int teachers =
        count(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO WHERE COD_EMPR = ?"), {kDemoCompany});
    // Two ranges overlap when each starts before the other ends: a line that ended on 1 March is
    // left out, one that starts on 5 April counts.
    const int lines =
        count(QStringLiteral("SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C WHERE D.COD_EMPR = ? AND "
                             "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = "
                             "D.NRO_CONT AND C.IND_ACTI NOT IN ('I', 'R') AND D.COD_FRAN = 'A' AND "
                             "D.FEC_INIC <= ? AND D.FEC_FINA >= ?"),
              {kDemoCompany, day(2026, 4, 5), day(2026, 3, 2)});
    // The averages are printed for the reader; no check depends on them. The cast gives the count
    // the exact type that %llu expects on each platform.
    std::printf("[ statements ] %s, demo company, March 2026, weeks validated, subsidy: "
                "%llu statements for %d teachers and %d timetable lines: %.1f per teacher, "
                "%.1f per line\n",
                test::backendName(backend()).toUtf8().constData(),
                static_cast<unsigned long long>(sent), teachers, lines, double(sent) / teachers,
                double(sent) / lines);

    conn.appServer().resetStatementCount();
    // The log is compared too, so the refused teachers must be refused again with the same texts.
    EXPECT_EQ(runAll(), log);
    EXPECT_EQ(novelties(kDemoCompany), first);
    // The columns of the novelty table are read once per connection, in the first run.
    EXPECT_LE(statements(), sent);
}

VARNEL_INSTANTIATE_DB_TEST(EngineStatements);
VARNEL_INSTANTIATE_DB_TEST(DemoRun);

} // namespace
} // namespace varnel
