/*
 * Sends SQL statements and place-code lookups through the fixture's RemoteConnection to the
 * in-process data server and checks what comes back. A call packs its input into a Variant array
 * and answers 0 or 1, with the result or the error text in output arguments. Effects on the tables
 * are then read through ctx(), a separate connection, so a passing count also shows that the
 * server committed. Tests that need a server which cannot be reached, has not logged in or cannot
 * log in build their own object instead of using conn.
 */
#include "data_fixture.h"

#include "host/data/client_dataset.h"
#include "host/data/data_server.h"

#include "host/runtime/exception.h"

#include <tuple>
#include <utility>

using namespace varnel;
using namespace varnel::test;

namespace {

class DataServerTest : public DataFixture {};

// Builds the array EjecutarSql expects: the SQL text at index 0, then the values in the order
// their names first appear in the text. One value gives a two-element array; an empty list still
// gives one element, the text alone.
Variant request(const char* sql, std::vector<Variant> values) {
    values.insert(values.begin(), Variant(QString::fromUtf8(sql)));
    return Variant(std::move(values));
}

} // namespace

TEST_P(DataServerTest, EjecutarSqlBindsARepeatedNameToOneValue) {
    // The text has eight placeholders but six distinct names: fec_pago stands three times, once in
    // capitals, and takes the single fifth value. The 700 ms in that value make the later fec_real
    // = fec_pago check sensitive to a fraction lost in just one of the columns.
    Variant data = request(
        "INSERT INTO nm_noved (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, "
        "fec_real, tip_nove, can_nove, val_tota, sal_nove, act_usua, act_hora, act_esta)"
        " VALUES (:cod_empr, :cod_empl, :nro_cont, :cod_conc, 1, :fec_pago, :FEC_PAGO, 'V',"
        " :can_nove, 0, 0, 'TEST', :fec_pago, 'A')",
        {Variant(int32_t{1}), Variant(1001.0), Variant(QStringLiteral("C1")), Variant(int32_t{10}),
         Variant::fromDate(encodeDate(2024, 3, 31) + encodeTime(8, 0, 0, 700)), Variant(8.0)});
    Variant unused;
    // Filled beforehand so that the isEmpty check shows a successful call clears the text, not
    // merely that nothing wrote to it.
    QString error = QStringLiteral("stale");
    ASSERT_EQ(conn.EjecutarSql(data, unused, error), 0) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // Committed at once: the test's own connection sees it.
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM nm_noved WHERE fec_real = fec_pago AND can_nove = 8"))
                  .toInt(),
              1);

    // Four placeholders, three values: PDT_FEC_PROC is used twice. Adding 0.5 to the day gives
    // noon of 31 March, later than the stored 08:00:00.700, so both date conditions hold for the
    // row.
    Variant del =
        request("DELETE FROM nm_noved WHERE cod_empr = :PSM_COD_EMPR AND fec_pago <= :PDT_FEC_PROC"
                " AND fec_real <= :PDT_FEC_PROC AND nro_cont = :PST_NRO_CONT",
                {Variant(int16_t{1}), Variant::fromDate(encodeDate(2024, 3, 31) + 0.5),
                 Variant(QStringLiteral("C1"))});
    ASSERT_EQ(conn.EjecutarSql(del, unused, error), 0) << error.toStdString();
    // The second argument is an output; after a statement that changes rows it holds their number,
    // here the one row inserted above.
    EXPECT_EQ(unused, Variant(int32_t{1})); // rows affected
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM nm_noved")).toInt(), 0);
}

TEST_P(DataServerTest, EjecutarSqlAnswersOneWithTheMessageAndNeverThrows) {
    struct Case {
        const char* name;
        Variant data;
        // Compared without regard to letter case, so a message that says NM_NADA also satisfies
        // nm_nada.
        const char* inMessage;
    };
    // In the two count mismatches the expected number is how many names the text has, not how many
    // values were sent: A and B with one value must mention 2, and A alone with two values must
    // mention 1. Input that is no usable array must be answered with the method's own name.
    const Case cases[] = {
        {"unknown table", request("DELETE FROM nm_nada WHERE cod_empr = :P", {Variant(int32_t{1})}),
         "nm_nada"},
        {"syntax", request("DELETE nm_noved WHERE", {}), ""},
        {"value missing",
         request("DELETE FROM nm_noved WHERE cod_empr = :A AND cod_conc = :B",
                 {Variant(int32_t{1})}),
         "2"},
        {"value too many",
         request("DELETE FROM nm_noved WHERE cod_empr = :A",
                 {Variant(int32_t{1}), Variant(int32_t{2})}),
         "1"},
        {"not an array", Variant(QStringLiteral("DELETE FROM nm_noved")), "EjecutarSql"},
        {"empty array", Variant(std::vector<Variant>{}), "EjecutarSql"},
        {"required column",
         request("INSERT INTO nm_noved (cod_empr) VALUES (:A)", {Variant(int32_t{1})}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant data = c.data;
        // Declared inside the loop so that no case sees the result or message an earlier one left
        // behind.
        Variant unused;
        QString error;
        // Neither of the two answer codes, so if the call throws before assigning, the check for 1
        // fails as well.
        int answer = -1;
        EXPECT_NO_THROW(answer = conn.EjecutarSql(data, unused, error));
        EXPECT_EQ(answer, 1);
        EXPECT_FALSE(error.trimmed().isEmpty());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.inMessage), Qt::CaseInsensitive))
            << error.toStdString();
    }

    // Reaching the server is part of the call: it answers too, it does not throw.
    RemoteConnection unreachable;
    // A server name other than the one the fixture uses, and no login parameters. The failure
    // comes up while connecting, before the statement could run, and the message has to say which
    // server was meant.
    unreachable.setServerName(QStringLiteral("Otro.Servidor"));
    Variant request2 = request("DELETE FROM nm_noved", {});
    Variant names;
    QString why;
    EXPECT_EQ(unreachable.EjecutarSql(request2, names, why), 1);
    EXPECT_TRUE(why.contains(QStringLiteral("Otro.Servidor"))) << why.toStdString();
    // DiviPol follows the same convention as EjecutarSql: a connection failure becomes the answer
    // 1.
    EXPECT_EQ(unreachable.DiviPol(request2, names, why), 1);

    // Called directly, without a RemoteConnection and without login(), to check that the server
    // itself reports the missing login by its answer.
    DataServer notLoggedIn;
    Variant data = request("DELETE FROM nm_noved", {});
    Variant unused;
    QString error;
    EXPECT_EQ(notLoggedIn.EjecutarSql(data, unused, error), 1);
    EXPECT_FALSE(error.isEmpty());
}

// The statements of the process as it sends them: the 28-value insert by position, the
// highest sequence number, a summary row over date-times and a deletion composed line by line.
TEST_P(DataServerTest, PayrollStatementsRunAsTheProcessSendsThem) {
    const TDateTime payDay = encodeDate(2024, 3, 31);
    Variant unused;
    QString error;
    // The two rows differ in sequence number and in real date, which is the pay day less the
    // sequence number: row 1 gets 30 March and row 2 gets 29 March. The summary and the deletion
    // below depend on these dates.
    for (const int secConc : {1, 2}) {
        // Without a column list the values go to the columns in table order, so this text has to
        // change together with the table. Fourteen of them are named and take the fourteen array
        // values in order; the others are literals.
        Variant insert = request(
            "INSERT INTO nm_noved VALUES (:cod_empr, 0, :cod_empl, :nro_cont, :cod_conc, "
            ":sec_conc, :fec_pago, :fec_real, 'V', :can_nove, :val_cuot, :NUM_CUOT, 0, 0, NULL, "
            "NULL, NULL, NULL, :cod_ccos, NULL, NULL, 0, :obs_erva, 'D', :act_usua, :act_hora, "
            "'A', NULL)",
            {Variant(int32_t{1}), Variant(1001.0), Variant(QStringLiteral("C1")),
             Variant(int32_t{10}), Variant(int32_t{secConc}), Variant::fromDate(payDay),
             Variant::fromDate(payDay - secConc), Variant(8.0), Variant(200.0), Variant(100.0),
             Variant(int32_t{5}), Variant(QStringLiteral("subsidio transporte novedad docente")),
             Variant(QStringLiteral("ADMIN")), Variant::fromDate(now())});
        ASSERT_EQ(conn.EjecutarSql(insert, unused, error), 0) << error.toStdString();
    }
    // Both rows must have their own positive rmt_nove, although the statement has no value by that
    // name. The num_cuot condition also checks that the 100 landed in its column and was not
    // swapped with the 200 sent just before it.
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT COUNT(DISTINCT rmt_nove) FROM nm_noved "
                                         "WHERE rmt_nove > 0 AND num_cuot = 100"))
                  .toInt(),
              2);

    SClientDataSet tmp;
    tmp.setObjectName(QStringLiteral("QrySecConcNoved"));
    tmp.setRemoteServer(&conn);
    tmp.setProviderName(QStringLiteral("DtsPTemporal"));
    tmp.setCommandText(QStringLiteral(
        "select MAX (SEC_CONC) AS secuen from nm_noved where cod_empr = :pcodempr and "
        "cod_empl = :pcodempl and nro_cont = :pnrocont and cod_conc = :pcodconc"));
    // Nothing here declares the parameters; they are looked up by the names in the command text,
    // which is why the text is set first.
    tmp.paramByName(QStringLiteral("pcodempr")).setAsSmallInt(1);
    tmp.paramByName(QStringLiteral("pcodempl")).setAsFloat(1001);
    tmp.paramByName(QStringLiteral("pnrocont")).setAsString(QStringLiteral("C1"));
    // Concept 10 has sequence numbers 1 and 2, so the highest is 2. Concept 11 has no rows: MAX
    // yields null, which asInteger reads as 0.
    for (const auto& [conc, secuen] : {std::pair{10, 2}, std::pair{11, 0}}) {
        SCOPED_TRACE(conc);
        // Closed before the parameter changes so that open() runs the query again with the new
        // value.
        tmp.close();
        tmp.paramByName(QStringLiteral("pcodconc")).setAsSmallInt(conc);
        tmp.open();
        EXPECT_EQ(tmp.fieldByName(QStringLiteral("secuen")).asInteger(), secuen);
    }

    // Regression: on SQLite MIN and MAX of a date-time came back as a text field.
    tmp.setCommandText(QStringLiteral(
        "SELECT COUNT (COD_EMPR) AS SEM_PERI, MIN (FEC_REAL) AS FEC_INIC, MAX (FEC_REAL) AS "
        "FEC_FINA FROM NM_NOVED WHERE (COD_EMPR = :PSM_COD_EMPR)"));
    // Company 1 has real dates 29 and 30 March, so the count is 2 and the earliest day is payDay -
    // 2. Company 2 has no rows, so the count is 0 and the null minimum reads as day 0.
    for (const auto& [company, weeks, firstDay] :
         {std::tuple{1, 2, payDay - 2}, std::tuple{2, 0, TDateTime{0}}}) {
        SCOPED_TRACE(company);
        tmp.close();
        tmp.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
        tmp.open();
        // An aggregate without GROUP BY gives one row even when nothing matches, so this holds for
        // company 2 too.
        ASSERT_EQ(tmp.recordCount(), 1);
        EXPECT_EQ(tmp.fieldByName(QStringLiteral("SEM_PERI")).asInteger(), weeks);
        EXPECT_EQ(tmp.fieldByName(QStringLiteral("FEC_INIC")).asDateTime(), firstDay);
        // The type and value of the latest date are checked only where there are rows, because
        // over none MAX is null.
        if (weeks > 0) {
            EXPECT_EQ(tmp.fieldByName(QStringLiteral("FEC_FINA")).dataType(), FieldType::DateTime);
            EXPECT_EQ(tmp.fieldByName(QStringLiteral("FEC_FINA")).value(),
                      Variant::fromDate(payDay - 1));
        }
    }

    // Seven names, in the order the values follow below. UPPER on both sides lets the text sent in
    // capitals match the one stored in small letters.
    const QStringList lines = {"DELETE FROM NM_NOVED",
                               "WHERE (COD_EMPR = :PSM_COD_EMPR) AND",
                               "(COD_CONC = :PSM_COD_CONC) AND",
                               "(FEC_PAGO <= :PDT_FEC_PAGO) AND",
                               "(FEC_REAL <= :PDT_FEC_REAL) AND",
                               "(TIP_NOVE = 'V') AND",
                               "(EST_NOVE = 'D') AND",
                               "(UPPER (OBS_ERVA) = UPPER (:PST_OBS_ERVA))",
                               "AND COD_EMPL = :PFL_COD_EMPL",
                               "AND NRO_CONT = :PST_NRO_CONT"};
    // Built without request(), which takes a C string, because the joined text is already a
    // QString. The line breaks stay in the statement, including one after the last line.
    Variant del(std::vector<Variant>{Variant(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')),
                                     Variant(int32_t{1}), Variant(int32_t{10}),
                                     Variant::fromDate(payDay), Variant::fromDate(payDay - 2),
                                     Variant(QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE")),
                                     Variant(1001.0), Variant(QStringLiteral("C1"))});
    // The bound on the real date is 29 March: row 2 lies on it and goes, row 1 with 30 March
    // stays.
    ASSERT_EQ(conn.EjecutarSql(del, unused, error), 0) << error.toStdString();
    EXPECT_EQ(unused, Variant(int32_t{1})); // only the row whose real date is within the bound
}

TEST_P(DataServerTest, EachCallIsCountedAsOneStatement) {
    AppServer& server = conn.appServer();
    // Reset after appServer() has been obtained, so that statements run before this point do not
    // enter the count.
    server.resetStatementCount();
    Variant unused;
    QString error;
    for (int i = 0; i < 3; ++i) {
        Variant data = request("DELETE FROM nm_noved WHERE cod_empr = :P", {Variant(int32_t{i})});
        // The answer is ignored because the count goes by calls, whether or not a company has rows
        // to delete.
        conn.EjecutarSql(data, unused, error);
    }
    EXPECT_EQ(server.statementCount(), 3u);
}

TEST_P(DataServerTest, DiviPolNamesEachLevel) {
    // Country 0 gets a row on purpose: the case below still expects NO EXISTE for it, so a plain
    // table lookup would fail the test.
    ctx().exec(QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (0, 'CERO')"));
    ctx().exec(
        QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (169, 'COLOMBIA')"));
    // A zero marks the levels a row does not reach: 5, 0, 0 names the department, 5, 1, 0 the
    // municipality and 5, 1, 7 the locality.
    ctx().exec(QStringLiteral("INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, "
                              "nom_mpio) VALUES (169, 5, 0, 0, 'ANTIOQUIA')"));
    ctx().exec(QStringLiteral("INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, "
                              "nom_mpio) VALUES (169, 5, 1, 0, 'MEDELLIN')"));
    ctx().exec(QStringLiteral("INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, "
                              "nom_mpio) VALUES (169, 5, 1, 7, 'BELEN')"));
    struct Case {
        const char* name;
        std::vector<Variant> codes;
        QStringList names;
    };
    // The answer has one name per code sent, from country down to locality. A null department
    // names nothing, and municipality 1 below it is then not found either, though it exists under
    // department 5. Locality 0 means none was given and yields a blank name, while the unknown
    // locality 8 yields NO EXISTE.
    const Case cases[] = {
        {"all four",
         {Variant(int16_t{169}), Variant(int16_t{5}), Variant(int16_t{1}), Variant(int32_t{7})},
         {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "BELEN"}},
        {"country only", {Variant(int32_t{169})}, {"COLOMBIA"}},
        {"country 0 names nothing", {Variant(int32_t{0})}, {"NO EXISTE"}},
        {"missing municipality",
         {Variant(int16_t{169}), Variant(int16_t{5}), Variant(int16_t{9})},
         {"COLOMBIA", "ANTIOQUIA", "NO EXISTE"}},
        {"locality 0 and null",
         {Variant(int16_t{169}), Variant::null(), Variant(int16_t{1}), Variant(int32_t{0})},
         {"COLOMBIA", "NO EXISTE", "NO EXISTE", ""}},
        {"unknown locality",
         {Variant(int16_t{169}), Variant(int16_t{5}), Variant(int16_t{1}), Variant(int32_t{8})},
         {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "NO EXISTE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant codes(c.codes);
        Variant names(std::vector<Variant>{});
        QString error;
        ASSERT_EQ(conn.DiviPol(codes, names, error), 0) << error.toStdString();
        QStringList got;
        for (int i = 0; i < names.size(); ++i)
            got << names[i].toString();
        EXPECT_EQ(got, c.names);
    }
    // Five codes are one more than the four levels, which must be refused with a message.
    Variant tooMany(std::vector<Variant>(5, Variant(int32_t{1})));
    Variant names;
    QString error;
    EXPECT_EQ(conn.DiviPol(tooMany, names, error), 1);
    EXPECT_FALSE(error.isEmpty());
}

TEST_P(DataServerTest, LoginFailureNamesTheDatabaseButNotThePassword) {
    ConnectionSettings bad = ctx().missingDatabase();
    // A distinctive password, so that finding it in the message could not be a coincidence with
    // other text.
    bad.password = QStringLiteral("s3cret-Clave");
    DataServer server;
    try {
        // Unlike the calls above, login reports failure by throwing. Another exception type would
        // not be caught here and would fail the test.
        server.login(bad);
        FAIL() << "logged in";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message().contains(bad.password)) << e.what();
        EXPECT_TRUE(e.message().contains(bad.database)) << e.what();
    }
    // A failed login must not leave the server marked as logged in.
    EXPECT_FALSE(server.loggedIn());
}

// TEST_P only defines the tests; they run once the suite is instantiated, which is done here by
// its name.
VARNEL_INSTANTIATE_DB_TEST(DataServerTest);
