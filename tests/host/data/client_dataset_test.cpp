/*
 * Exercises SClientDataSet against a real database: opening through a named provider, reading and
 * locating rows, posting changes, replacing command text, and reporting errors. Rows usually enter
 * through insertNovelty, reach the dataset on open, and are changed by edit or append, field
 * assignments and post. The tests then compare the current row with what ctx() reads straight from
 * the table, so a value that is right only in memory does not pass. Settings such as provider,
 * parameters and declared fields are made before open.
 */
#include "data_fixture.h"

#include "host/data/client_dataset.h"
#include "host/data/server_registry.h"

#include "host/runtime/exception.h"

#include <utility>

using namespace varnel;
using namespace varnel::test;

namespace {

// Gives each test a closed dataset wired to the fixture's connection. As a member of the derived
// class, qry is destroyed before the inherited part of the fixture that holds what it points to.
class ClientDatasetTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check the setup would go on without a working fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        qry.setObjectName(QStringLiteral("QryNmNoved"));
        qry.setRemoteServer(&conn);
        qry.setProviderName(QStringLiteral("DtsPTestNoved"));
        // The provider's statement needs this parameter; MissingParameterValueIsNamed shows open
        // failing without it.
        qry.params().add(QStringLiteral("pcodempr"), FieldType::SmallInt).setAsSmallInt(1);
    }
    // Looks the field up in the current row on each call, ignoring letter case, which is why the
    // tests mix COD_EMPL and cod_empl.
    Field& f(const char* name) { return qry.fieldByName(QString::fromLatin1(name)); }
    SClientDataSet qry;
};

} // namespace

TEST_P(ClientDatasetTest, OpenStandsOnFirstRowAndReadsNullsAsZero) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "8.5");
    insertNovelty(1002, "C2", 1, "2024-03-31 00:00:00");
    qry.open();
    ASSERT_EQ(qry.recordCount(), 2);
    EXPECT_EQ(qry.recNo(), 1);
    // Column names come back lower-case from PostgreSQL: lookup ignores letter case.
    EXPECT_EQ(f("COD_EMPL").asFloat(), 1001.0);
    EXPECT_EQ(f("CAN_NOVE").asFloat(), 8.5);
    EXPECT_EQ(f("FEC_PAGO").asDateTime(), encodeDate(2024, 3, 31));
    // The database reports the contract as fixed-width text of 12.
    EXPECT_EQ(f("NRO_CONT").dataType(), FieldType::FixedChar);
    EXPECT_EQ(f("NRO_CONT").asString(), QStringLiteral("C1          "));
    qry.next();
    // The second row was inserted without a quantity. Since asFloat and asInteger turn null into
    // 0, isNull is what tells it apart from a stored zero.
    EXPECT_TRUE(f("CAN_NOVE").isNull());
    EXPECT_EQ(f("CAN_NOVE").asFloat(), 0.0);
    EXPECT_EQ(f("CAN_NOVE").asInteger(), 0);
    EXPECT_EQ(f("FEC_REAL").asDateTime(), 0.0);
    EXPECT_EQ(f("FEC_REAL").asString(), QString());
    EXPECT_EQ(f("EST_NOVE").asString(), QString()); // a null fixed-width text is not padded
    // With two rows, this step from row 2 sets eof but leaves row 2 current.
    qry.next();
    EXPECT_TRUE(qry.eof());
    EXPECT_EQ(qry.fieldByName(QStringLiteral("cod_empl")).asFloat(),
              1002.0); // eof stays on the last row
}

TEST_P(ClientDatasetTest, DeclaredFieldsTakePrecedenceAndMustBeInTheResult) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "7");
    qry.addField(QStringLiteral("SEC_CONC"), FieldType::Integer)
        .setDisplayLabel(QStringLiteral("Secuencia"));
    // The declared type replaces the one the database reports, so the value 7 arrives below as an
    // Int16 variant.
    qry.addField(QStringLiteral("CAN_NOVE"), FieldType::SmallInt);
    qry.open();
    EXPECT_EQ(qry.field(0).fieldName(), QStringLiteral("SEC_CONC")); // declared fields first
    EXPECT_EQ(f("SEC_CONC").displayLabel(), QStringLiteral("Secuencia"));
    EXPECT_EQ(f("CAN_NOVE").value().type(), VarType::Int16);
    qry.close();

    // Added while the dataset is closed, and on top of the two earlier declarations, which outlive
    // close. The column is missing from the result, so the next open has to fail.
    qry.addField(QStringLiteral("NO_COLUMN"), FieldType::String, 5);
    try {
        qry.open();
        // FAIL() records the failure and returns instead of throwing, so the handler below sees
        // only errors raised by open.
        FAIL() << "opened without the declared column";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_COLUMN"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("QryNmNoved"))) << e.what();
    }
    EXPECT_FALSE(qry.active());
}

TEST_P(ClientDatasetTest, PostedAppendAndEditReachTheTable) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "4");
    qry.open();
    // The 400 ms are there to be lost. They are about 4.6e-6 of a day, far above the 1e-9
    // tolerance used below, so a row still showing the time as sent would fail the check.
    const TDateTime writtenAt = encodeDate(2024, 3, 31) + encodeTime(10, 20, 30, 400);
    qry.append();
    f("cod_empr").setAsInteger(1);
    f("cod_empl").setAsFloat(1001);
    f("nro_cont").setAsString(QStringLiteral("C1"));
    f("cod_conc").setAsInteger(10);
    f("sec_conc").setAsInteger(2);
    f("fec_pago").setAsDateTime(writtenAt);
    f("can_nove").setAsFloat(3);
    completeNovelty(qry);
    qry.post();
    // Stored at once; the number the database assigned is what the row now shows.
    EXPECT_EQ(
        ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved WHERE sec_conc = 2")).toInt(),
        1);
    EXPECT_EQ(
        f("rmt_nove").asInteger(),
        ctx().scalar(QStringLiteral("SELECT rmt_nove FROM nm_noved WHERE sec_conc = 2")).toInt());
    // The schema holds whole seconds; the row shows what was stored.
    EXPECT_NEAR(f("fec_pago").asDateTime(), encodeDate(2024, 3, 31) + encodeTime(10, 20, 30, 0),
                1e-9);
    EXPECT_EQ(qry.recordCount(), 2);

    // The appended row is still current after its post, so the edit has to move back to the
    // inserted one. That row goes from 4 to 9, while the appended row must keep its 3, which shows
    // that the update hits a single key.
    qry.first();
    qry.edit();
    f("can_nove").setAsFloat(f("can_nove").asFloat() + 5);
    qry.post();
    EXPECT_EQ(
        ctx().scalar(QStringLiteral("SELECT can_nove FROM nm_noved WHERE sec_conc = 1")).toDouble(),
        9.0);
    EXPECT_EQ(
        ctx().scalar(QStringLiteral("SELECT can_nove FROM nm_noved WHERE sec_conc = 2")).toDouble(),
        3.0);

    // Reopening fetches the rows again, so the 9 found below comes from the table and not from the
    // edited copy in memory.
    qry.close();
    qry.open();
    ASSERT_TRUE(qry.locate(QStringLiteral("sec_conc"), Variant(int32_t{1})));
    EXPECT_EQ(f("can_nove").asFloat(), 9.0);
}

// Regression: on SQLite the row showed the 0 it was sent with, not the number stored.
TEST_P(ClientDatasetTest, AppendedNoveltyShowsTheNumberTheDatabaseGaveIt) {
    const TDateTime payDay = encodeDate(2024, 3, 31);
    const QString subsidy = QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE");
    SClientDataSet nov;
    nov.setObjectName(QStringLiteral("QryNmNoved"));
    nov.setRemoteServer(&conn);
    nov.setProviderName(QStringLiteral("DtsPTestNovedKey"));
    // The parameters carry the same values that appendSubsidy writes, so the query starts out
    // empty and finds both appended rows when it is reopened at the end.
    nov.params().add(QStringLiteral("pcodempr"), FieldType::SmallInt).setAsSmallInt(1);
    nov.params().add(QStringLiteral("pcodempl"), FieldType::Float).setAsFloat(1001);
    nov.params()
        .add(QStringLiteral("pnrocont"), FieldType::String)
        .setAsString(QStringLiteral("C1"));
    nov.params().add(QStringLiteral("pcodconc"), FieldType::SmallInt).setAsSmallInt(20);
    nov.params().add(QStringLiteral("pfecproc"), FieldType::DateTime).setAsDateTime(payDay);
    nov.params().add(QStringLiteral("pcodccos"), FieldType::SmallInt).setAsSmallInt(5);
    nov.params().add(QStringLiteral("PCODASIG"), FieldType::String).setAsString(subsidy);
    // The explicit reference return type matters: a plain lambda would return a copy of the field,
    // and the assignments would not reach the row.
    const auto n = [&](const char* name) -> Field& {
        return nov.fieldByName(QString::fromLatin1(name));
    };
    // Only secConc differs between calls. It is part of the key, so a repeated number would be
    // refused as a duplicate.
    const auto appendSubsidy = [&](int secConc) {
        nov.append();
        n("cod_empr").setAsInteger(1);
        // This 0 is only what gets sent; the database assigns the real number, and the row must
        // show that one after the post.
        n("rmt_nove").setAsInteger(0);
        n("cod_empl").setAsFloat(1001);
        n("nro_cont").setAsString(QStringLiteral("C1"));
        n("cod_conc").setAsInteger(20);
        n("sec_conc").setAsInteger(secConc);
        n("fec_pago").setAsDateTime(payDay);
        n("fec_real").setAsDateTime(payDay);
        n("tip_nove").setAsString(QStringLiteral("V"));
        n("can_nove").setAsFloat(3);
        n("cod_ccos").setAsInteger(5);
        n("obs_erva").setAsString(subsidy);
        n("act_hora").setAsDateTime(payDay + 0.5);
        n("CAS_CONT").setAsInteger(0);
        completeNovelty(nov);
        nov.post();
    };
    nov.open();
    ASSERT_TRUE(nov.isEmpty());
    appendSubsidy(1);
    const QString storedNumber =
        QStringLiteral("SELECT rmt_nove FROM nm_noved WHERE sec_conc = %1");
    const int first = ctx().scalar(storedNumber.arg(1)).toInt();
    // Without this check the comparison below could pass with 0 on both sides.
    EXPECT_GT(first, 0);
    EXPECT_EQ(n("rmt_nove").asInteger(), first);
    EXPECT_EQ(n("act_usua").asString(), QStringLiteral("TEST    ")); // fixed width, as stored
    EXPECT_TRUE(n("num_cuot").isNull());                             // not set

    // Edits the appended row without reopening, so the update depends on the row being found again
    // right after its insert.
    nov.edit();
    n("can_nove").setAsFloat(4);
    nov.post();
    EXPECT_EQ(
        ctx().scalar(QStringLiteral("SELECT can_nove FROM nm_noved WHERE sec_conc = 1")).toDouble(),
        4.0);
    appendSubsidy(2);
    EXPECT_EQ(n("rmt_nove").asInteger(), ctx().scalar(storedNumber.arg(2)).toInt());
    EXPECT_NE(n("rmt_nove").asInteger(), first);

    nov.close();
    nov.open();
    EXPECT_EQ(nov.recordCount(), 2);
}

TEST_P(ClientDatasetTest, EditingAKeyColumnUpdatesTheRowFoundByTheOldKey) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "4");
    qry.open();
    // The row was stored with sec_conc 1 and is about to get 7. The update has to search for 1
    // while writing 7, so the dataset must keep the old key until the post succeeds.
    qry.edit();
    f("sec_conc").setAsInteger(7);
    qry.post();
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT sec_conc FROM nm_noved")).toInt(), 7);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 1);
    // After the post the remembered key must have moved on to 7; a delete that still looked for 1
    // would leave the row in the table.
    qry.deleteRecord(); // found by the key it was stored under
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 0);
    EXPECT_TRUE(qry.isEmpty());
}

TEST_P(ClientDatasetTest, RefusedPostKeepsTheRowInEditing) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00");
    qry.open();
    qry.append();
    f("cod_empr").setAsInteger(1);
    f("cod_empl").setAsFloat(1001);
    f("nro_cont").setAsString(QStringLiteral("C1"));
    f("cod_conc").setAsInteger(10);
    f("sec_conc").setAsInteger(1); // the key of the existing row
    f("fec_pago").setAsDateTime(encodeDate(2024, 3, 31));
    completeNovelty(qry);
    try {
        qry.post();
        FAIL() << "duplicate key accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Database);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("QryNmNoved: "))) << e.what();
    }
    // The refused row stays in Insert state, so the caller can correct it and post again or give
    // it up. Here cancel drops it, and the count returns to the one stored row.
    EXPECT_EQ(qry.state(), DatasetState::Insert);
    qry.cancel();
    EXPECT_EQ(qry.recordCount(), 1);
}

TEST_P(ClientDatasetTest, RowChangedByAnotherUserIsNotSilentlyLost) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "4");
    qry.open();
    // Deletes the row behind the dataset's back. The edit still works on the copy in memory, but
    // the update then matches no row, and post must throw instead of reporting success.
    ctx().exec(QStringLiteral("DELETE FROM nm_noved"));
    qry.edit();
    f("can_nove").setAsFloat(5);
    EXPECT_THROW(qry.post(), DatabaseError);
}

TEST_P(ClientDatasetTest, LocateOnTwoKeysIgnoresThePaddingOfFixedWidth) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "1");
    insertNovelty(1001, "C1", 2, "2024-03-31 00:00:00", "2");
    insertNovelty(1001, "C2", 2, "2024-03-31 00:00:00", "3");
    qry.open();
    // Column names are separated by semicolons, and the values follow in the same order. The
    // number may be an int16_t or a double, and the text may come with or without its trailing
    // blanks. Both columns have to count: sec_conc 2 alone also fits the second row, and C1 alone
    // also fits the first.
    ASSERT_TRUE(qry.locate(
        QStringLiteral("NRO_CONT;SEC_CONC"),
        Variant(std::vector<Variant>{Variant(QStringLiteral("C2")), Variant(int16_t{2})})));
    EXPECT_EQ(f("can_nove").asFloat(), 3.0);
    ASSERT_TRUE(qry.locate(
        QStringLiteral("nro_cont;sec_conc"),
        Variant(std::vector<Variant>{Variant(QStringLiteral("C1          ")), Variant(2.0)})));
    EXPECT_EQ(f("can_nove").asFloat(), 2.0);
}

TEST_P(ClientDatasetTest, CommandTextReplacementReDerivesTheParameters) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "1");
    insertNovelty(1002, "C2", 1, "2024-03-31 00:00:00", "2");
    SClientDataSet tmp;
    tmp.setObjectName(QStringLiteral("QryTemporal"));
    tmp.setRemoteServer(&conn);
    tmp.setProviderName(QStringLiteral("DtsPTemporal"));
    tmp.setCommandText(QStringLiteral(
        "SELECT * FROM nm_noved WHERE cod_empr = :PSM_COD_EMPR AND cod_empl = :PFL_COD_EMPL"));
    // Setting the text derives the parameters at once, in order of appearance and without the
    // colon.
    ASSERT_EQ(tmp.params().names(), (QStringList{"PSM_COD_EMPR", "PFL_COD_EMPL"}));
    tmp.paramByName(QStringLiteral("PSM_COD_EMPR")).setDataType(FieldType::SmallInt);
    tmp.paramByName(QStringLiteral("psm_cod_empr")).setAsSmallInt(1);

    // The new text is built line by line, so for a moment it holds no parameters at all, yet the
    // type and value of PSM_COD_EMPR must survive. The quoted ':NOPARAM' is a literal and no
    // parameter, and :psm_cod_empr in other letter case is the same parameter and not a third one.
    tmp.clearCommandText();
    tmp.addCommandLine(QStringLiteral("SELECT cod_empl, ':NOPARAM' AS lit FROM nm_noved"));
    tmp.addCommandLine(
        QStringLiteral("WHERE cod_empr = :PSM_COD_EMPR AND nro_cont = :PST_NRO_CONT"));
    tmp.addCommandLine(QStringLiteral("  AND (cod_empr = :psm_cod_empr)"));
    ASSERT_EQ(tmp.params().names(), (QStringList{"PSM_COD_EMPR", "PST_NRO_CONT"}));
    // The surviving parameter keeps its declared type and value; the new one starts unassigned.
    EXPECT_EQ(tmp.params()[0].dataType(), FieldType::SmallInt);
    EXPECT_EQ(tmp.params()[0].asInteger(), 1);
    EXPECT_EQ(tmp.params()[1].dataType(), FieldType::Unknown);
    EXPECT_TRUE(tmp.params()[1].isNull());
    EXPECT_EQ(tmp.params()[1].paramType(), varnel::ParamType::Input);
    // Each added line ends with a newline, the last one included, which keeps words of
    // neighbouring lines apart.
    EXPECT_TRUE(tmp.commandText().endsWith(QStringLiteral("(cod_empr = :psm_cod_empr)\n")));

    tmp.paramByName(QStringLiteral("PST_NRO_CONT")).setAsString(QStringLiteral("C2"));
    tmp.open();
    ASSERT_EQ(tmp.recordCount(), 1);
    EXPECT_EQ(tmp.fieldByName(QStringLiteral("COD_EMPL")).asFloat(), 1002.0);
    EXPECT_EQ(tmp.fieldByName(QStringLiteral("LIT")).asString(), QStringLiteral(":NOPARAM"));

    // The temporal provider has no main table: posting is refused with a clear error.
    tmp.edit();
    // Assigning to the field is still allowed; the refusal comes only when the row is posted.
    tmp.fieldByName(QStringLiteral("COD_EMPL")).setAsFloat(5);
    try {
        tmp.post();
        FAIL() << "read-only provider accepted a row";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
        EXPECT_TRUE(e.message().contains(QStringLiteral("DtsPTemporal"))) << e.what();
    }
}

TEST_P(ClientDatasetTest, UnknownProviderOrServerIsAClearError) {
    // An unknown name is accepted here and only found out by open, whose message must name both
    // the provider and the dataset.
    qry.setProviderName(QStringLiteral("DtsPNoExiste"));
    try {
        qry.open();
        FAIL() << "opened on an unknown provider";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_TRUE(e.message().contains(QStringLiteral("DtsPNoExiste"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("QryNmNoved"))) << e.what();
    }
    EXPECT_FALSE(qry.active());

    RemoteConnection other;
    other.setServerName(QStringLiteral("Otro.Servidor"));
    try {
        other.open();
        FAIL() << "connected to an unknown server class";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Otro.Servidor"))) << e.what();
    }
    EXPECT_FALSE(other.connected());
}

TEST_P(ClientDatasetTest, MissingParameterValueIsNamed) {
    SClientDataSet tmp;
    tmp.setObjectName(QStringLiteral("QryTemporal"));
    tmp.setRemoteServer(&conn);
    tmp.setProviderName(QStringLiteral("DtsPTestNoved")); // its statement needs pcodempr
    try {
        tmp.open();
        FAIL() << "opened without the provider's parameter";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("pcodempr"))) << e.what();
    }
}

TEST_P(ClientDatasetTest, ServerCountsTheStatementsItSends) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "4");
    AppServer& server = conn.appServer();
    // Sets the count to zero so that statements sent before this point do not enter the totals
    // below.
    server.resetStatementCount();
    qry.open();
    EXPECT_EQ(server.statementCount(), 1u);
    // Moving and locating work on the rows already fetched, so the count stays at 1.
    qry.first();
    qry.locate(QStringLiteral("sec_conc"), Variant(int32_t{1}));
    qry.open(); // already open: nothing sent
    EXPECT_EQ(server.statementCount(), 1u);
    // The first post reads the main table's columns from the catalogue; later ones do not.
    for (const auto& [value, count] : {std::pair{1.0, 3u}, std::pair{2.0, 4u}}) {
        // The first pass goes from 1 to 3, one catalogue query and one update; the second goes
        // from 3 to 4 with the update alone. An extra read of the row after an update would show
        // up here.
        qry.edit();
        f("can_nove").setAsFloat(value);
        qry.post();
        EXPECT_EQ(server.statementCount(), count);
    }
    qry.close();
    qry.open();
    EXPECT_EQ(server.statementCount(), 5u);
}

TEST_P(ClientDatasetTest, CalculatedFieldsRunPerRowAfterOpenEvents) {
    insertNovelty(1001, "C1", 1, "2024-03-31 00:00:00", "4");
    insertNovelty(1002, "C2", 1, "2024-03-31 00:00:00", "6");
    qry.addField(QStringLiteral("COD_EMPL"), FieldType::Float);
    qry.addField(QStringLiteral("CAN_NOVE"), FieldType::Float);
    // A calculated field has no column in the result, so it is exempt from the rule that declared
    // fields must be found there.
    qry.addCalculatedField(QStringLiteral("DtfDoble"), FieldType::Float);
    QStringList events;
    qry.setOnCalcFields([&](Dataset& d) {
        events << QStringLiteral("calc");
        d.fieldByName(QStringLiteral("DtfDoble"))
            .setAsFloat(d.fieldByName(QStringLiteral("CAN_NOVE")).asFloat() * 2);
    });
    qry.setAfterOpen([&](Dataset& d) { events << QStringLiteral("open %1").arg(d.recordCount()); });
    qry.setAfterClose([&](Dataset&) { events << QStringLiteral("close"); });
    qry.open();
    EXPECT_EQ(f("DtfDoble").asFloat(), 8.0);
    qry.next();
    EXPECT_EQ(f("DtfDoble").asFloat(), 12.0);
    qry.close();
    // Both rows are calculated during open, before its event fires, giving 4 * 2 = 8 and 6 * 2 =
    // 12. Moving with next and reading the fields add no further calc, which would appear here as
    // extra entries.
    EXPECT_EQ(events, (QStringList{"calc", "calc", "open 2", "close"}));

    // An error of the handler reaches the caller of open, and the dataset stays closed.
    qry.setOnCalcFields([](Dataset&) { throw Exception(QStringLiteral("lookup failed")); });
    // The handler runs inside open, so its exception arrives after the rows were requested, and
    // open has to leave the dataset inactive again.
    EXPECT_THROW(qry.open(), Exception);
    EXPECT_FALSE(qry.active());
}

VARNEL_INSTANTIATE_DB_TEST(ClientDatasetTest);
