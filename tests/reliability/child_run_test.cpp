// Runs in processes of their own: killed with SIGKILL at moments spread over a run, each
// followed by a clean rerun; and two runs at the same time on PostgreSQL.

#include "tests/reliability/run_harness.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace varnel::test {
namespace {

class ChildRun : public SchoolDbTest {
protected:
    // `varnel run` over the school, started, not waited for.
    std::unique_ptr<QProcess> startVarnel(const School& s, int company) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEL_DB_PASSWORD"), ctx().settings().password);
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(VARNEL_BINARY));
        QStringList args = {QStringLiteral("run"),
                            QStringLiteral("--database"),
                            ctx().url(),
                            QStringLiteral("--company"),
                            QString::number(company),
                            QStringLiteral("--user"),
                            QStringLiteral("ADMIN"),
                            QStringLiteral("--date"),
                            dateToStr(fromQDate(s.processDate())),
                            QStringLiteral("--weeks"),
                            QString::number(s.first.weeks)};
        if (s.first.validateWeeks)
            args << QStringLiteral("--validate-weeks");
        if (s.first.subsidy)
            args << QStringLiteral("--subsidy");
        p->setArguments(args);
        p->start();
        EXPECT_TRUE(p->waitForStarted()) << p->errorString().toStdString();
        return p;
    }
    int varnelToEnd(const School& s, int company) {
        const auto p = startVarnel(s, company);
        const int code = finish(*p);
        EXPECT_EQ(code, 0) << p->readAllStandardOutput().toStdString()
                           << p->readAllStandardError().toStdString();
        return code;
    }

    // Started, not waited for.
    std::unique_ptr<QProcess> start(const School& s, int company) {
        auto p = std::make_unique<QProcess>();
        const ConnectionSettings& c = ctx().settings();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEL_DB_PASSWORD"), c.password);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProgram(QStringLiteral(VARNEL_RUN_CHILD));
        p->setArguments({c.driver, c.database, c.server, c.user, QString::number(company),
                         s.processDate().toString(Qt::ISODate), QString::number(s.first.weeks),
                         s.first.validateWeeks ? "1" : "0", s.first.subsidy ? "1" : "0"});
        p->start();
        EXPECT_TRUE(p->waitForStarted()) << p->errorString().toStdString();
        return p;
    }
    // Waits; the exit code, or -1 when the process did not exit by itself.
    static int finish(QProcess& p) {
        p.waitForFinished(120000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int runToEnd(const School& s, int company) {
        const auto p = start(s, company);
        const int code = finish(*p);
        EXPECT_EQ(code, 0) << p->readAllStandardOutput().toStdString()
                           << p->readAllStandardError().toStdString();
        return code;
    }
};

class KilledRun : public ChildRun {};

TEST_P(KilledRun, ACleanRerunAfterAKillLeavesTheNoveltiesOfAnUninterruptedRun) {
    const School school = fiveTeacherSchool();
    installSchool(ctx(), school);
    QElapsedTimer timer;
    timer.start();
    varnelToEnd(school, 1);
    const qint64 whole = timer.elapsed();
    const QStringList clean = noveltyTexts(readNovelties(ctx()));
    ASSERT_FALSE(clean.isEmpty());

    const int points = 50;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int midRun = 0;
    for (int i = 0; i < points; ++i) {
        // Spread over the whole run, child start-up included, each at a random place in its
        // slice.
        const qint64 moment = whole * i / points + random.bounded(whole / points + 1);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill at " << moment << " ms");
        if (i % 2 == 0)
            installSchool(ctx(), school); // now from the first state, now over a finished run
        const auto child = startVarnel(school, 1);
        QThread::msleep(static_cast<unsigned long>(moment));
        if (child->state() == QProcess::Running) {
            ++midRun;
            child->kill();
        }
        child->waitForFinished(120000);

        if (backend() == Backend::Sqlite) {
            ASSERT_EQ(ctx().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
        }
        varnelToEnd(school, 1);
        ASSERT_EQ(noveltyTexts(readNovelties(ctx())), clean) << "after the clean rerun";
        if (backend() == Backend::Sqlite) {
            ASSERT_EQ(ctx().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
        }
    }
    std::printf("[ kills ] %s: %d kill points over a run of %lld ms, %d of them mid-run "
                "(seed %u)\n",
                backendName(backend()).toUtf8().constData(), points, static_cast<long long>(whole),
                midRun, seed);
    EXPECT_GE(midRun, points / 2);
}

class ConcurrentRuns : public ChildRun {};

TEST_P(ConcurrentRuns, TwoCompaniesAtOnceBothComplete) {
    const School school = fiveTeacherSchool();
    installSchool(ctx(), school, 1);
    installSchool(ctx(), school, 2);
    runToEnd(school, 1);
    runToEnd(school, 2);
    const QStringList apart = noveltyTexts(readNovelties(ctx()));

    installSchool(ctx(), school, 1);
    installSchool(ctx(), school, 2);
    const auto first = start(school, 1);
    const auto second = start(school, 2);
    EXPECT_EQ(finish(*first), 0) << first->readAllStandardOutput().toStdString();
    EXPECT_EQ(finish(*second), 0) << second->readAllStandardOutput().toStdString();
    EXPECT_EQ(noveltyTexts(readNovelties(ctx())), apart);
}

// Two runs of one company at once, five rounds; each run's exit code and output.
struct Round {
    int codes[2];
    QString outputs[2];
    QStringList left;
};

class SameCompany : public ConcurrentRuns {
protected:
    template <class Check> void rounds(const Check& check) {
        const School school = fiveTeacherSchool();
        installSchool(ctx(), school, 1);
        runToEnd(school, 1);
        const QStringList single = noveltyTexts(readNovelties(ctx()));
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            installSchool(ctx(), school, 1);
            const auto first = start(school, 1);
            const auto second = start(school, 1);
            Round r{{finish(*first), finish(*second)},
                    {QString::fromUtf8(first->readAllStandardOutput()),
                     QString::fromUtf8(second->readAllStandardOutput())},
                    noveltyTexts(readNovelties(ctx()))};
            check(r, single);
        }
    }
};

TEST_P(SameCompany, NeverShareASequenceNumberSilently) {
    rounds([&](const Round& r, const QStringList&) {
        EXPECT_EQ(ctx()
                      .scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM (SELECT cod_empl, nro_cont, cod_conc, sec_conc "
                          "FROM NM_NOVED GROUP BY cod_empl, nro_cont, cod_conc, sec_conc "
                          "HAVING COUNT(*) > 1) d"))
                      .toInt(),
                  0);
        for (int i = 0; i < 2; ++i) {
            // Clean, refused while the other holds the company (4), or the key's refusal
            // (SQLSTATE 23505) logged under a teacher (3) or ending the run (1).
            const bool refusedByKey = (r.codes[i] == 1 || r.codes[i] == 3) &&
                                      r.outputs[i].contains(QStringLiteral("23505"));
            EXPECT_TRUE(r.codes[i] == 0 || r.codes[i] == 4 || refusedByKey)
                << r.codes[i] << ": " << r.outputs[i].toStdString();
        }
    });
}

// Both runs can read a novelty the other has just written and increase it, and both end in
// success: the doubled hours are silent. Only the refusal of a second run while the first
// holds the company (exit 4) prevents it; enabled once that refusal is in.
TEST_P(SameCompany, BothClaimingSuccessMeansNothingDoubled) {
    rounds([&](const Round& r, const QStringList& single) {
        if (r.codes[0] == 0 && r.codes[1] == 0) {
            EXPECT_EQ(r.left, single) << r.outputs[0].toStdString() << r.outputs[1].toStdString();
        }
    });
}

VARNEL_INSTANTIATE_DB_TEST(KilledRun);
INSTANTIATE_TEST_SUITE_P(Backends, ConcurrentRuns, ::testing::Values(Backend::Postgres),
                         backendParamName);
INSTANTIATE_TEST_SUITE_P(Backends, SameCompany, ::testing::Values(Backend::Postgres),
                         backendParamName);

} // namespace
} // namespace varnel::test
