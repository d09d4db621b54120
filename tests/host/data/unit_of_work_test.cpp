#include "data_fixture.h"

#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/database.h"

#include "host/runtime/exception.h"

#include <QSqlQuery>

#include <stdexcept>

using namespace varnel;
using namespace varnel::test;

namespace {

class UnitOfWorkTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server = dynamic_cast<DataServer*>(&conn.appServer());
        ASSERT_NE(server, nullptr);
        // As the library's own connection stands in a module: no settings of its own, and a
        // session set-up after the dialect its driver names.
        library.setAfterConnect([](SDatabase& db) {
            for (const QString& statement : db.dialect().dayMonthYearSessionStatements())
                db.execute(statement);
        });
    }

    // A novelty of employee `empl` through the server; answers EjecutarSql's result.
    int insertThroughServer(double empl, int secConc = 1) {
        Variant data(std::vector<Variant>{
            Variant(QStringLiteral(
                "INSERT INTO nm_noved (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, "
                "fec_pago, tip_nove, val_tota, sal_nove, act_usua, act_hora, act_esta) VALUES "
                "(1, :PFL_COD_EMPL, 'C1', 10, :PSM_SEC_CONC, :PDT_FEC_PAGO, 'V', 0, 0, 'TEST', "
                ":PDT_FEC_PAGO, 'A')")),
            Variant(empl), Variant(int16_t(secConc)), Variant::fromDate(encodeDate(2024, 5, 31))});
        Variant affected;
        QString error;
        return conn.EjecutarSql(data, affected, error);
    }
    int committedRows() {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt();
    }
    int rowsSeenBy(SDatabase& db) {
        QSqlQuery q = db.runner().runPlain(QStringLiteral("SELECT COUNT(*) FROM nm_noved"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    DataServer* server = nullptr;
    SDatabase library;
};

TEST_P(UnitOfWorkTest, RollbackAtEndUndoesTheServersAndTheSharedConnectionsWrites) {
    insertNovelty(1001, "C1", 1, "2024-04-30 00:00:00");
    {
        UnitOfWork work(server, WorkPolicy::RollbackAtEnd, {&library});
        ASSERT_EQ(insertThroughServer(1002), 0);
        EXPECT_TRUE(library.sharing());
        // The direct connection writes and reads inside the same transaction.
        library.execute(QStringLiteral("DELETE FROM nm_noved WHERE cod_empl = 1001"));
        EXPECT_EQ(rowsSeenBy(library), 1);
        // A posted row: the row writer's own undo must not end the work's transaction.
        SClientDataSet posted;
        posted.setRemoteServer(&conn);
        posted.setProviderName(QStringLiteral("DtsPTestNoved"));
        posted.params().add(QStringLiteral("pcodempr"), FieldType::SmallInt).setAsSmallInt(1);
        posted.open();
        posted.first();
        posted.edit();
        posted.fieldByName(QStringLiteral("can_nove")).setAsFloat(5);
        posted.post();
        EXPECT_EQ(insertThroughServer(1003), 0);
        // Guards against a streamed result losing its rows when its savepoint is released.
        posted.close();
        posted.open();
        EXPECT_EQ(posted.recordCount(), 2);
        EXPECT_EQ(committedRows(), 1); // the test's own session sees nothing of it yet
        work.finish();
    }
    EXPECT_FALSE(library.sharing());
    EXPECT_FALSE(server->inWork());
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT cod_empl FROM nm_noved")).toInt(), 1001);
    // Its own session again: writes commit by themselves.
    library.setConnectionSettings(ctx().settings());
    library.execute(QStringLiteral("DELETE FROM nm_noved"));
    EXPECT_EQ(committedRows(), 0);
}

TEST_P(UnitOfWorkTest, FailedStatementUndoesOnlyItselfAndTheWorkGoesOn) {
    // Guards against PostgreSQL's aborted transaction refusing every statement after a failure.
    struct Case {
        const char* name;
        WorkPolicy policy;
        int keptRows;
    };
    const Case cases[] = {
        {"commit per item", WorkPolicy::CommitPerItem, 3},
        {"rollback at end", WorkPolicy::RollbackAtEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx().exec(QStringLiteral("DELETE FROM nm_noved"));
        UnitOfWork work(server, c.policy, {&library});
        ASSERT_EQ(insertThroughServer(2001), 0);
        EXPECT_EQ(insertThroughServer(2001), 1); // the same key again
        EXPECT_EQ(insertThroughServer(2002), 0);
        EXPECT_THROW(library.execute(QStringLiteral("INSERT INTO nm_noved (cod_empr) VALUES (1)")),
                     DatabaseError);
        library.execute(QStringLiteral("UPDATE nm_noved SET can_nove = 1"));
        work.itemDone();
        EXPECT_EQ(insertThroughServer(2003), 0);
        EXPECT_EQ(rowsSeenBy(library), 3);
        work.finish();
        EXPECT_EQ(committedRows(), c.keptRows);
    }
}

TEST_P(UnitOfWorkTest, CommitPerItemKeepsWhatWasWrittenWhenAnErrorEndsTheWork) {
    try {
        UnitOfWork work(server, WorkPolicy::CommitPerItem);
        ASSERT_EQ(insertThroughServer(3001), 0);
        work.itemDone();
        EXPECT_EQ(committedRows(), 1);
        ASSERT_EQ(insertThroughServer(3002), 0);
        throw std::runtime_error("the run ends");
    } catch (const std::runtime_error&) {
    }
    // As without a unit of work: nothing written before the failure is undone.
    EXPECT_EQ(committedRows(), 2);
    EXPECT_FALSE(server->inWork());
}

TEST_P(UnitOfWorkTest, NoneCommitsEachStatementAsBefore) {
    UnitOfWork work(server, WorkPolicy::None, {&library});
    ASSERT_EQ(insertThroughServer(4001), 0);
    EXPECT_EQ(committedRows(), 1);
    EXPECT_FALSE(library.sharing());
    work.finish();
    EXPECT_EQ(committedRows(), 1);
}

TEST_P(UnitOfWorkTest, RefusesASecondWorkAndAPreviewWithoutServer) {
    UnitOfWork work(server, WorkPolicy::RollbackAtEnd);
    try {
        server->beginWork(WorkPolicy::CommitPerItem);
        FAIL() << "a second unit of work began";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
    }
    EXPECT_EQ(server->workPolicy(), WorkPolicy::RollbackAtEnd);
    EXPECT_THROW(UnitOfWork(nullptr, WorkPolicy::RollbackAtEnd), Exception);
    EXPECT_NO_THROW(UnitOfWork(nullptr, WorkPolicy::None));
}

TEST_P(UnitOfWorkTest, ProcessLockRefusesAnotherSessionUntilReleased) {
    RemoteConnection other;
    other.setServerName(QStringLiteral("VNmDphdn.VNmDphdnDmr"));
    other.setLoginParams(ctx().settings());
    auto* second = dynamic_cast<DataServer*>(&other.appServer());
    ASSERT_NE(second, nullptr);
    const QString program = QStringLiteral("VNmDphdn");

    ASSERT_TRUE(server->beginProcess(program, 1));
    EXPECT_TRUE(server->beginProcess(program, 1)); // its own again
    EXPECT_FALSE(second->beginProcess(program, 1));
    EXPECT_FALSE(second->beginProcess(QStringLiteral("vnmdphdn "), 1));
    EXPECT_TRUE(second->beginProcess(program, 2));             // another company
    EXPECT_TRUE(second->beginProcess(QStringLiteral("X"), 1)); // another program
    server->endProcess(program, 1);
    EXPECT_TRUE(second->beginProcess(program, 1));
    // The session's end lets go of what it held.
    other.close();
    EXPECT_TRUE(server->beginProcess(program, 1));
}

VARNEL_INSTANTIATE_DB_TEST(UnitOfWorkTest);

} // namespace
