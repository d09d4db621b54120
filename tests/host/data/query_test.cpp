/*
 * Runs SDatabase and SQuery against a test database: connection set-up, dialect sections and
 * parameters, direct posting, cached updates and execSQL. Tests act through db and qry, and
 * several then read the tables back through ctx(), so a result is checked in the database and not
 * just in the dataset. The SQL text has to be set before its parameters are filled, and a dataset
 * has to be open before rows are appended. Counts in the expectations depend on which rows a test
 * stored beforehand.
 */
#include "data_fixture.h"

#include "host/data/database.h"
#include "host/data/query.h"

#include "host/runtime/exception.h"
#include "host/runtime/text.h"

using namespace varnel;
using namespace varnel::test;

namespace {

// The query keeps a pointer to db, so db is declared first: members are destroyed in reverse
// order, and qry goes while its database still exists.
class QueryTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before ctx() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db.setObjectName(QStringLiteral("DBGnLibre"));
        db.setConnectionSettings(ctx().settings());
        // This name comes back as the prefix of error messages; the last test of the suite
        // compares it.
        qry.setObjectName(QStringLiteral("QryGnDloge"));
        qry.setDatabase(&db);
    }
    void TearDown() override {
        // Undoes SetUp backwards: the query, then its connection, then the base fixture.
        qry.close();
        db.close();
        DataFixture::TearDown();
    }
    SDatabase db;
    SQuery qry;
};

} // namespace

TEST_P(QueryTest, AfterConnectRunsOnEveryNewConnectionFirst) {
    QStringList seen;
    db.setAfterConnect([&](SDatabase& d) {
        seen << d.driverName();
        // This holds on the second connection too, although the first one had already run
        // statements: the count starts again at zero with each new session.
        EXPECT_EQ(d.statementCount(), 0u); // before any other statement
        d.execute(QStringLiteral("SELECT 1"));
    });
    db.execute(QStringLiteral("DELETE FROM gn_dloge")); // connects on demand
    db.close();
    db.open();
    db.open(); // already connected: no new handler call
    // Of the three calls that need a connection, execute() and the first open() make one and the
    // second open() finds it there, hence two entries.
    EXPECT_EQ(seen, (QStringList{ctx().driver(), ctx().driver()}));
    // Only the handler's SELECT 1 counts here. The SELECT and DELETE of the first session are not
    // carried over.
    EXPECT_EQ(db.statementCount(), 1u);

    db.close();
    // SET NOCOUNT is SQL Server syntax. The test relies on the backend refusing it, so that the
    // handler's exception leaves through open().
    db.setAfterConnect([](SDatabase& d) { d.execute(QStringLiteral("SET NOCOUNT OFF")); });
    EXPECT_THROW(db.open(), DatabaseError);
    EXPECT_FALSE(db.connected()); // a session that failed its set-up is not used
}

TEST_P(QueryTest, DialectSectionsAndParametersOfADirectQuery) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00");
    // The list entries form one statement. A dialect that takes the ORA section gets nro_cont ||
    // 'X', one that takes the MSSQL section gets nro_cont + 'X'.
    qry.setSql({QStringLiteral("SELECT nro_cont {IF MSSQL}+{fi}{IF ORA}||{fi} 'X' AS marca"),
                QStringLiteral(
                    "FROM nm_noved WHERE cod_empr = :PSM_COD_EMPR AND fec_pago = :PDT_FEC_PAGO")});
    ASSERT_EQ(qry.params().names(), (QStringList{"PSM_COD_EMPR", "PDT_FEC_PAGO"}));
    qry.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(1);
    qry.paramByName(QStringLiteral("PDT_FEC_PAGO")).setAsDateTime(encodeDate(2024, 3, 31));
    qry.open();
    ASSERT_EQ(qry.recordCount(), 1);
    // Blanks are removed because a padded column would put them between the two parts: "C1   X"
    // and "C1X" both pass.
    EXPECT_EQ(
        trimRight(qry.fieldByName(QStringLiteral("MARCA")).asString()).remove(QLatin1Char(' ')),
        QStringLiteral("C1X"));
}

TEST_P(QueryTest, DirectQueryPostsTheRowAtOnceWithoutCachedUpdates) {
    // The false condition gives the columns without any row. The table to write to is already
    // known before the query is opened.
    qry.setSql({QStringLiteral("SELECT * FROM gn_dloge WHERE 1 = 0")});
    EXPECT_EQ(qry.updateTable(), QStringLiteral("gn_dloge"));
    // Only three fields are declared by hand; the others filled below, such as RMT_LOGP, come from
    // the columns of SELECT * on opening.
    qry.addField(QStringLiteral("RMT_ERRO"), FieldType::AutoInc);
    qry.addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt);
    qry.addField(QStringLiteral("TXT_ERRO"), FieldType::Memo);
    qry.open();
    qry.append();
    qry.fieldByName(QStringLiteral("COD_EMPR")).setAsInteger(1);
    for (const char* name : {"RMT_LOGP", "RMT_THRD"})
        qry.fieldByName(QString::fromLatin1(name)).setAsInteger(1);
    for (const char* name : {"COD_USUA", "COD_PROG", "ACT_USUA", "ACT_ESTA"})
        qry.fieldByName(QString::fromLatin1(name)).setAsString(QStringLiteral("T"));
    for (const char* name : {"FEC_PROC", "ACT_HORA"})
        qry.fieldByName(QString::fromLatin1(name)).setAsDateTime(encodeDate(2024, 3, 31));
    qry.fieldByName(QStringLiteral("TXT_ERRO")).setAsString(QStringLiteral("línea 1\r\nlínea 2"));
    // RMT_ERRO is left unset on purpose, since the row has to get it from the insert that post()
    // makes.
    qry.post();
    // The database assigned the id; the row shows it.
    EXPECT_GT(qry.fieldByName(QStringLiteral("RMT_ERRO")).asInteger(), 0);
    // No WHERE is needed because this is the only row expected in the table. The line break and
    // the accented letter must come back unchanged.
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT txt_erro FROM gn_dloge")).toString(),
              QStringLiteral("línea 1\r\nlínea 2"));
}

TEST_P(QueryTest, CachedUpdatesGoOnPastAFailingRow) {
    insertNovelty(1001, "C1", 2, "2024-03-31 00:00:00");
    qry.setSql({QStringLiteral("SELECT * FROM nm_noved WHERE 1 = 0")});
    qry.setCachedUpdates(true);
    qry.open();
    EXPECT_TRUE(qry.isEmpty());
    for (int sec : {1, 2, 3}) { // 2 collides with the row already stored
        qry.append();
        qry.fieldByName(QStringLiteral("cod_empr")).setAsInteger(1);
        qry.fieldByName(QStringLiteral("cod_empl")).setAsFloat(1001);
        qry.fieldByName(QStringLiteral("nro_cont")).setAsString(QStringLiteral("C1"));
        qry.fieldByName(QStringLiteral("cod_conc")).setAsInteger(10);
        qry.fieldByName(QStringLiteral("sec_conc")).setAsInteger(sec);
        // The stored row has a different fec_pago, yet sec_conc 2 still collides: this column does
        // not keep the two rows apart.
        qry.fieldByName(QStringLiteral("fec_pago")).setAsDateTime(now());
        completeNovelty(qry);
        qry.post();
    }
    EXPECT_EQ(qry.pendingCount(), 3);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(),
              1); // nothing sent yet

    // The result is the number of rows that failed. Rows 1 and 3 are stored around the failing row
    // 2, so the table goes from 1 row to 3.
    EXPECT_EQ(qry.applyUpdates(), 1);
    EXPECT_FALSE(qry.lastApplyError().isEmpty());
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 3);
    // Rows that were stored stop being pending at once, before commitUpdates() is called.
    EXPECT_EQ(qry.pendingCount(), 1);
    // A retry sends only the row that failed: the others are not stored twice.
    EXPECT_EQ(qry.applyUpdates(), 1);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 3);

    // Takes away the row that caused the collision, leaving 2. The pending row now fits, which
    // makes 3 again.
    ctx().exec(QStringLiteral("DELETE FROM nm_noved WHERE sec_conc = 2"));
    EXPECT_EQ(qry.applyUpdates(), 0);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 3);
    qry.commitUpdates();
    EXPECT_EQ(qry.pendingCount(), 0);
    EXPECT_EQ(qry.recordCount(), 3); // the rows stay in the dataset
}

TEST_P(QueryTest, ExecSqlBindsNullForAnUnassignedParameterAndReportsRows) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "2");
    insertNovelty(1001, "C1", 2, "2024-03-31 00:00:00", "3");
    qry.setSqlText(
        QStringLiteral("UPDATE nm_noved SET obs_erva = :PST_OBS WHERE cod_empr = :PSM_COD_EMPR"));
    qry.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsInteger(1);
    // PST_OBS is never given a value, and that must bind as null, not raise an error. The result
    // is the number of rows changed, here both.
    EXPECT_EQ(qry.execSQL(), 2);
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved WHERE obs_erva IS NULL"))
                  .toInt(),
              2);

    qry.setSqlText(QStringLiteral("UPDATE nm_nada SET x = 1"));
    try {
        qry.execSQL();
        // FAIL() returns from the test and by default throws nothing, so the handler below does
        // not swallow it.
        FAIL() << "ran";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("QryGnDloge: "))) << e.what();
    }
}

VARNEL_INSTANTIATE_DB_TEST(QueryTest);
