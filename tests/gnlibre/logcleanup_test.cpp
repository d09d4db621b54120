/*
 * Checks the deletion of a session's error log, detail and header, and of its process register.
 * Most tests use a scripted connection that records the requests and answers with prepared
 * results, which shows the order, the values sent and the error messages without a database. The
 * last test runs the deletion on real tables to see which rows go and which stay.
 */
#include "gnlibre/logcleanup.h"

#include "gnlibre_fixture.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using Row = std::vector<Variant>;

// A request is a list of five values: the SQL text, the company, the log number, the user and the
// program. The detail goes first, so the header is still there if deleting the detail fails.
TEST(GnLogCleanup, DetailFirstThenHeaderWithTrimmedUpperCodes) {
    test::ScriptedCalls calls;
    auto remote = test::scriptedConnection(calls);
    GnLogCleanup::LimpiarLogErrores(*remote, 3, 77, QStringLiteral("  admin "),
                                    QStringLiteral("VNmDphdn"));
    ASSERT_EQ(calls.ejecutarSql.size(), 2u);
    EXPECT_TRUE(calls.ejecutarSql[0][0].toString().startsWith(
        QStringLiteral(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)")));
    EXPECT_TRUE(calls.ejecutarSql[1][0].toString().startsWith(
        QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)")));
    for (const Row& data : calls.ejecutarSql) {
        // Must stop the test on failure, because the lines below index up to 4.
        ASSERT_EQ(data.size(), 5u);
        // The kind is checked apart from the value: the company has to travel as 16 bits and the
        // log number as 32.
        EXPECT_EQ(data[1].type(), VarType::Int16);
        EXPECT_EQ(data[1], Variant(int16_t(3)));
        EXPECT_EQ(data[2].type(), VarType::Int32);
        EXPECT_EQ(data[2], Variant(int32_t(77)));
        EXPECT_EQ(data[3].toString(), QStringLiteral("ADMIN"));
        EXPECT_EQ(data[4].toString(), QStringLiteral("VNMDPHDN"));
    }
}

TEST(GnLogCleanup, FailuresStopWithTheirMessages) {
    struct Case {
        const char* name;
        // Answers for the successive requests. 1 means refused, while 0, 2 and -1 all let the work
        // go on.
        std::vector<int> results;
        size_t calls;
        // Empty when no exception is expected.
        QString message;
    };
    const Case cases[] = {
        {"detail refused: the header is not sent",
         {1},
         1,
         QStringLiteral("Error al Borrar el Detalle del Log de Errores: violación de la llave")},
        {"header refused",
         {0, 1},
         2,
         QStringLiteral("Error al Borrar el Log de Errores: violación de la llave")},
        {"any result but 1 is success", {2, -1}, 2, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedCalls calls;
        calls.results = c.results;
        auto remote = test::scriptedConnection(calls);
        // Stays empty if nothing is thrown, so a single comparison covers success and failure.
        QString message;
        try {
            GnLogCleanup::LimpiarLogErrores(*remote, 1, 1, QStringLiteral("U"),
                                            QStringLiteral("P"));
        } catch (const Exception& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
        // The count proves where the work stopped: {1} ends after one request, {0, 1} after two.
        EXPECT_EQ(calls.ejecutarSql.size(), c.calls);
    }
}

// Unlike the error log, the register gets the user and program as given, with blanks and case
// kept. The refusal is scripted, and the request is recorded all the same.
TEST(GnLogCleanup, ProcessRegisterGetsTheCodesUnchanged) {
    test::ScriptedCalls calls;
    calls.results = {1};
    auto remote = test::scriptedConnection(calls);
    try {
        GnLogCleanup::LimpiarRegistroProc(*remote, 2, 9, QStringLiteral(" admin "),
                                          QStringLiteral("VNmDphdn"));
        FAIL() << "expected the refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Error al Borrar el Registro del Proceso: violación de la llave"));
    }
    ASSERT_EQ(calls.ejecutarSql.size(), 1u);
    EXPECT_TRUE(calls.ejecutarSql[0][0].toString().contains(QStringLiteral("GN_RGPRO")));
    EXPECT_EQ(calls.ejecutarSql[0][3].toString(), QStringLiteral(" admin "));
    EXPECT_EQ(calls.ejecutarSql[0][4].toString(), QStringLiteral("VNmDphdn"));
}

class GnLogCleanupTest : public test::SchemaTest {};

TEST_P(GnLogCleanupTest, DeletesEveryThreadOfTheSessionOnly) {
    // The strings fill company, log number, user, program and thread. The first two rows are the
    // same session in different case and on threads 0 and 3. The other two differ in the log
    // number or in the company.
    for (const char* row : {"1, 5, 'ADMIN', 'VNmDphdn', 0", "1, 5, 'admin', 'VNMDPHDN', 3",
                            "1, 6, 'ADMIN', 'VNmDphdn', 0", "2, 5, 'ADMIN', 'VNmDphdn', 0"})
        ctx().exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                  "RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, FEC_PROC, TXT_ERRO) "
                                  "VALUES ('ADMIN', '2026-03-02 10:00:00', 'A', %1, "
                                  "'2026-03-02 00:00:00', 'x')")
                       .arg(QString::fromLatin1(row)));
    ctx().exec(QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) "
                              "VALUES (1, 5, 'ADMIN', 'VNmDphdn')"));
    // The user is given with blanks and in mixed case, yet must match both 'ADMIN' and 'admin'.
    GnLogCleanup::LimpiarLogErrores(m_remote, 1, 5, QStringLiteral(" Admin "),
                                    QStringLiteral("VNmDphdn"));
    // Left over are the row of log 6 and the row of company 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 5 AND "
                                   "COD_EMPR = 1")),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")), 0);
    // A session without rows: both requests succeed.
    EXPECT_NO_THROW(GnLogCleanup::LimpiarLogErrores(m_remote, 1, 99, QStringLiteral("ADMIN"),
                                                    QStringLiteral("VNmDphdn")));
}

VARNEL_INSTANTIATE_DB_TEST(GnLogCleanupTest);

} // namespace
} // namespace varnel
