/*
 * Checks the error log through its three ways of writing. The Cli functions fill the list
 * CdsRptErrores in memory; GrabarLog and GrabarLogQ2 write to GN_DLOGE, either at once into one
 * growing row or, after InicLogCache, as separate rows sent fifty at a time or by AplicarLogCache.
 * For the database modes the opening comes first, because it supplies the company, session, user
 * and program that key the rows. The last test makes the connection fail.
 */
#include "gnlibre/errorlog.h"

#include "gnlibre_fixture.h"

#include "host/runtime/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Returns the texts in row order, so one comparison covers the number, order and content of the
// entries.
QStringList listed(GnErrorLog& log) {
    QStringList rows;
    log.CdsRptErrores.forEachRow(
        [&] { rows << log.CdsRptErrores.fieldByName(QStringLiteral("TXT_ERRO")).asString(); });
    return rows;
}

// ---- the in-memory list: entry texts and cuts ----

TEST(GnErrorLogMemory, EntryTextsAndCuts) {
    const QString long1030 = QString(1030, QLatin1Char('x'));
    struct Case {
        const char* name;
        bool withCode;
        Variant code;
        QString message;
        QString expected;
    };
    // A code that reads as a number is written as a whole number, so 12.6 becomes 13 and the text
    // 00123 becomes 123, while A-7 stays. The cut to 1024 comes after the prefix is added: for
    // code 5 the prefix takes 11 characters with its two blanks, which leaves 1013 for the
    // message.
    const Case cases[] = {
        {"number code", true, Variant(int32_t(123)),
         QStringLiteral("El Empleado no se encuentra activo"),
         QStringLiteral("<b>123:</b>  El Empleado no se encuentra activo")},
        {"fraction rounds", true, Variant(12.6), QStringLiteral("m"),
         QStringLiteral("<b>13:</b>  m")},
        {"numeric text loses its zeros", true, Variant(QStringLiteral("00123")),
         QStringLiteral("m"), QStringLiteral("<b>123:</b>  m")},
        {"other text as it stands", true, Variant(QStringLiteral("A-7")), QStringLiteral("m"),
         QStringLiteral("<b>A-7:</b>  m")},
        {"message trimmed of blanks and control characters", true, Variant(1),
         QStringLiteral(" \t fallo\r\n"), QStringLiteral("<b>1:</b>  fallo")},
        {"driver tags and dbo. removed in any case", false, Variant(),
         QStringLiteral("[FIREDAC][Phys][odbc][Microsoft][SQL Server Native Client 11.0]"
                        "[sql server]Invalid object name 'DBO.NM_NOVED'."),
         QStringLiteral("Invalid object name 'NM_NOVED'.")},
        {"native client 10 and 12 too", false, Variant(),
         QStringLiteral("[SQL Server Native Client 10.0][SQL Server Native Client 12.0]x"),
         QStringLiteral("x")},
        {"without code: cut to 1024", false, Variant(), long1030, long1030.left(1024)},
        {"with code: the prefix counts in the 1024", true, Variant(5), long1030,
         (QStringLiteral("<b>5:</b>  ") + long1030).left(1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GnErrorLog log;
        log.InicLog();
        if (c.withCode)
            log.GrabarLogCli(c.code, c.message);
        else
            log.GrabarLogQ2Cli(c.message);
        EXPECT_TRUE(log.gBoIndErro);
        EXPECT_EQ(listed(log), QStringList{c.expected});
    }
}

TEST(GnErrorLogMemory, OpeningEmptiesTheListAndKeepsTheCodes) {
    GnErrorLog log;
    log.gStCodUsua = QStringLiteral("ADMIN");
    log.gSmCodigoEmpresa = 3;
    log.InicLog();
    log.GrabarLogCli(1, QStringLiteral("uno"));
    log.GrabarLogQ2Cli(QStringLiteral("dos"));
    EXPECT_EQ(listed(log), (QStringList{QStringLiteral("<b>1:</b>  uno"), QStringLiteral("dos")}));

    // A second opening empties the list and clears gBoIndErro, yet the user and company set before
    // it survive, so a caller can start a new list without setting them again.
    log.InicLog();
    EXPECT_FALSE(log.gBoIndErro);
    EXPECT_TRUE(log.CdsRptErrores.isEmpty());
    EXPECT_EQ(log.gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(log.gSmCodigoEmpresa, 3);
    EXPECT_FALSE(log.cacheLogErrores());
}

TEST(GnErrorLogMemory, WriteBeforeAnyOpeningIsKept) {
    // Regression: an entry written before the first opening was refused by the closed list.
    GnErrorLog log;
    log.GrabarLogQ2Cli(QStringLiteral("temprano"));
    EXPECT_EQ(listed(log), QStringList{QStringLiteral("temprano")});
}

TEST(GnErrorLogFile, GrabarTituloWritesALineOrRaises) {
    GnErrorLog log;
    try {
        // GrabarTitulo does not open gTxArcErro itself; the caller has to, and a closed file is
        // reported as an Io error.
        log.GrabarTitulo(QStringLiteral("titulo"));
        FAIL() << "a file that is not open must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
    QTemporaryDir dir;
    log.gTxArcErro.setFileName(dir.filePath(QStringLiteral("errores.txt")));
    ASSERT_TRUE(log.gTxArcErro.open(QIODevice::WriteOnly));
    log.GrabarTitulo(QStringLiteral("Proceso de Horario"));
    log.GrabarTitulo(QStringLiteral("Ñandú"));
    log.gTxArcErro.close();
    QFile read(log.gTxArcErro.fileName());
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // Each title is followed by a blank and a newline and is stored as UTF-8, which the accented
    // letters confirm.
    EXPECT_EQ(QString::fromUtf8(read.readAll()), QStringLiteral("Proceso de Horario \nÑandú \n"));

    // Starts at 0 so that the check fails if CerrarLog leaves it unset.
    TDateTime end = 0;
    const TDateTime before = now();
    log.CerrarLog(0, end);
    EXPECT_GE(end, before);
}

// ---- the statements as each driver name gets them ----

TEST(GnErrorLogStatements, PerDriverName) {
    // plusForm means the append joins with + and a cast to NVARCHAR(MAX), otherwise it uses the ||
    // operator; writesId means the insert supplies RMT_ERRO itself. A name in another case falls
    // to the common form, so mssql gets || and ora gets no RMT_ERRO.
    struct Case {
        const char* driver;
        bool plusForm;
        bool writesId;
    };
    // The append compares the name letter for letter ("MSSQL"), the insert too ("ORA").
    const Case cases[] = {
        {"MSSQL", true, false}, {"mssql", false, false},  {"ORA", false, true},
        {"ora", false, false},  {"SQLITE", false, false}, {"PG", false, false},
        {"OTRO", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // The database is not opened: buildLogStatements needs only its driver name.
        SDatabase db;
        db.setDriverName(QString::fromLatin1(c.driver));
        GnErrorLog log;
        log.buildLogStatements(db);
        const QStringList update = log.QryUpdGnDloge.sql();
        ASSERT_EQ(update.size(), 7);
        EXPECT_EQ(update[1], c.plusForm
                                 ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + "
                                                  "CHAR(13) + CHAR(10) + :PST_TXT_ERRO ")
                                 : QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || "
                                                  ":PST_TXT_ERRO "));
        const QString insert = log.QryGnDlogeIns.sql().join(QString());
        EXPECT_EQ(insert.contains(QStringLiteral(":PIN_RMT_ERRO")), c.writesId);
        // RMT_ERRO adds one line to the column list and one to the values, so 10 lines become 12.
        EXPECT_EQ(log.QryGnDlogeIns.sql().size(), c.writesId ? 12 : 10);
    }
}

TEST(GnErrorLogStatements, OracleTextsLineByLine) {
    SDatabase db;
    db.setDriverName(QStringLiteral("ORA"));
    GnErrorLog log;
    log.buildLogStatements(db);
    // The key is company, session, user, program and thread. User and program are compared without
    // case and without trailing blanks in the column, so a blank-padded or differently cased code
    // still finds its row.
    EXPECT_EQ(log.QryUpdGnDloge.sql(),
              (QStringList{QStringLiteral(" UPDATE GN_DLOGE SET "),
                           QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || "
                                          ":PST_TXT_ERRO "),
                           QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "),
                           QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP "),
                           QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "),
                           QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "),
                           QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ")}));
    EXPECT_EQ(log.QryGnDlogeIns.sql(),
              (QStringList{QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "),
                           QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, "),
                           QStringLiteral("                       COD_PROG, FEC_PROC, "),
                           QStringLiteral("                       RMT_THRD, TXT_ERRO  "),
                           QStringLiteral(", RMT_ERRO "), QStringLiteral(") "),
                           QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "),
                           QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "),
                           QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, "),
                           QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  "),
                           QStringLiteral(", :PIN_RMT_ERRO "), QStringLiteral(") ")}));
}

// ---- against the database, on every backend ----

class GnErrorLogTest : public test::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The base SetUp can skip or fail, and its return does not stop this one; without the
        // check the insert would run with no usable schema.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The mixed case matters: open() passes vnmdphdn, so a test can tell whether the code came
        // from the master or from the argument.
        ctx().exec(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('VNmDphdn')"));
    }
    void open(GnErrorLog& log, int32_t session, bool cached = false,
              const QString& program = QStringLiteral("vnmdphdn")) {
        const TDateTime date = encodeDate(2026, 3, 2);
        if (cached)
            log.InicLogCache(program, 1, session, m_database, QStringLiteral("admin"), date,
                             QString(), 0);
        else
            log.InicLog(program, 1, session, m_database, QStringLiteral("admin"), date, QString(),
                        0);
    }
    int rows(int32_t session) {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = %1").arg(session));
    }
    QString text(int32_t session, int32_t thread = 0) {
        return ctx()
            .scalar(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = %1 AND "
                                   "RMT_THRD = %2")
                        .arg(session)
                        .arg(thread))
            .toString();
    }
};

TEST_P(GnErrorLogTest, OpeningTakesTheMastersSpellingAndKeepsAnEarlierUser) {
    GnErrorLog log;
    log.gStCodUsua = QStringLiteral("PRIMERO");
    // open() passes the user admin, but a user already set wins; the program is replaced by the
    // master's spelling.
    open(log, 7);
    EXPECT_EQ(log.gStCodProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(log.gStCodUsua, QStringLiteral("PRIMERO"));
    EXPECT_EQ(log.gSmCodigoEmpresa, 1);
    EXPECT_EQ(log.gInRmtLogP, 7);
    EXPECT_EQ(log.gDtFecProc, encodeDate(2026, 3, 2));
    EXPECT_FALSE(log.QryGnProgr.active());

    // A program the master does not hold: no error, and its rows carry an empty code.
    // Regression: the emptied code reached the table as NULL and the insert was refused.
    open(log, 8, false, QStringLiteral("NOESTA"));
    EXPECT_EQ(log.gStCodProg, QString());
    log.GrabarLogQ2(QStringLiteral("sin programa"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 8 AND "
                                   "RTRIM(COD_PROG) = ''")),
              1);
}

TEST_P(GnErrorLogTest, DirectModeKeepsOneRowPerRunAndThread) {
    GnErrorLog log;
    open(log, 10);
    const QString long1030 = QString(1030, QLatin1Char('y'));
    // The first entry creates the row; the next two find it by its key and are appended after CR
    // LF.
    log.GrabarLog(123, QStringLiteral("El Empleado no se encuentra activo"));
    EXPECT_EQ(rows(10), 1);
    log.GrabarLog(QStringLiteral("A-7"), long1030);
    log.GrabarLogQ2(QStringLiteral("[ODBC]tercero"));
    EXPECT_EQ(rows(10), 1);
    // Later entries are appended whole, past 1024 characters.
    EXPECT_EQ(text(10), QStringLiteral("<b>123:</b>  El Empleado no se encuentra activo\r\n"
                                       "<b>A-7:</b>  ") +
                            long1030 + QStringLiteral("\r\ntercero"));
    EXPECT_TRUE(log.gBoIndErro);

    // The thread is part of the row's key, so a new number starts a second row, which gets its own
    // RMT_ERRO.
    log.gInRmtThrd = 2;
    log.GrabarLogQ2(QStringLiteral("otro hilo"));
    EXPECT_EQ(rows(10), 2);
    EXPECT_EQ(text(10, 2), QStringLiteral("otro hilo"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE")), 2);
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT COD_USUA FROM GN_DLOGE WHERE RMT_THRD = 2"))
                  .toString()
                  .trimmed(),
              QStringLiteral("admin"));
}

TEST_P(GnErrorLogTest, DirectModeCutsOnlyTheFirstEntryWithCode) {
    const QString long1030 = QString(1030, QLatin1Char('z'));
    GnErrorLog log;
    open(log, 20);
    log.GrabarLog(1, long1030);
    EXPECT_EQ(text(20).size(), 1024);
    // A new session makes the next entry a first one again. Without a code it is stored whole at
    // 1030 characters, whereas the coded one above was cut to 1024 with its prefix included.
    open(log, 21);
    log.GrabarLogQ2(long1030);
    EXPECT_EQ(text(21).size(), 1030);
}

TEST_P(GnErrorLogTest, DirectModeErrorsCarryThePrefix) {
    GnErrorLog log;
    open(log, 30);
    // Dropped after the opening, so the opening succeeds and only the write fails. The prefix is
    // added to the text while the kind stays Database.
    ctx().exec(QStringLiteral("DROP TABLE GN_DLOGE"));
    try {
        log.GrabarLog(1, QStringLiteral("m"));
        FAIL() << "expected the database's refusal";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error GrabarLog: "))) << e.what();
        EXPECT_EQ(e.kind(), ErrorKind::Database);
    }
}

TEST_P(GnErrorLogTest, CachedModeSendsFiftyAtATime) {
    GnErrorLog log;
    open(log, 40, true);
    EXPECT_TRUE(log.cacheLogErrores());
    // Forty-nine entries stay in memory; the next one completes the batch and sends all fifty,
    // each as its own row.
    for (int i = 1; i <= 49; ++i)
        log.GrabarLog(i, QStringLiteral("entrada %1").arg(i));
    EXPECT_EQ(log.QryInsGnDlogeCache.pendingCount(), 49);
    EXPECT_EQ(rows(40), 0);
    log.GrabarLog(50, QString(1030, QLatin1Char('c')));
    EXPECT_EQ(log.QryInsGnDlogeCache.pendingCount(), 0);
    EXPECT_EQ(rows(40), 50);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE")), 50);
    // The 50th entry alone is long enough to reach the limit, so a maximum of exactly 1024 shows
    // that it was cut with its prefix included.
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(LENGTH(TXT_ERRO)) FROM GN_DLOGE")), 1024);

    log.GrabarLogQ2(QString(1030, QLatin1Char('q')));
    // A single waiting entry is below fifty and needs an explicit apply. Having no code, it keeps
    // its 1030 characters.
    log.AplicarLogCache();
    EXPECT_EQ(rows(40), 51);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(LENGTH(TXT_ERRO)) FROM GN_DLOGE")), 1030);

    // The opening without parameters switches cached mode off again.
    log.InicLog();
    EXPECT_FALSE(log.cacheLogErrores());
}

TEST_P(GnErrorLogTest, FailedRowsStayPendingForTheNextApply) {
    GnErrorLog log;
    open(log, 50, true);
    log.GrabarLogQ2(QStringLiteral("uno"));
    log.GrabarLogQ2(QStringLiteral("dos"));
    // Renaming the table makes both inserts fail but keeps it for the second try. AplicarLogCache
    // raises nothing; the failure shows in pendingCount, which stays at 2.
    ctx().exec(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGX"));
    EXPECT_NO_THROW(log.AplicarLogCache());
    EXPECT_EQ(log.QryInsGnDlogeCache.pendingCount(), 2);
    ctx().exec(QStringLiteral("ALTER TABLE GN_DLOGX RENAME TO GN_DLOGE"));
    log.AplicarLogCache();
    EXPECT_EQ(log.QryInsGnDlogeCache.pendingCount(), 0);
    // Two rows after the second apply show that no entry was lost or sent twice.
    EXPECT_EQ(rows(50), 2);
}

VARNEL_INSTANTIATE_DB_TEST(GnErrorLogTest);

// ---- the row-count statements around a write on SQL Server ----

class GnErrorLogRowCounts : public test::SchemaTest {};

TEST_P(GnErrorLogRowCounts, SwitchedOffAndBackOnAlsoAfterAnError) {
    // expected lists the statements run around one failing write. Direct mode on SQL Server runs
    // SET NOCOUNT OFF first, so that affected-row counts are reported, and SET NOCOUNT ON
    // afterwards even when the write fails; cached mode runs only the latter and leaves the error
    // text without the prefix. The driver name is matched in either case here, unlike in the
    // append.
    struct Case {
        const char* driver;
        bool cached;
        QStringList expected;
        bool prefixed;
    };
    const Case cases[] = {
        {"MSSQL", false, {"SET NOCOUNT OFF", "SET NOCOUNT ON"}, true},
        {"mssql", false, {"SET NOCOUNT OFF", "SET NOCOUNT ON"}, true},
        {"MSSQL", true, {"SET NOCOUNT ON"}, false},
        {"ORA", false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        test::RecordingDatabase db;
        // The opening runs against the working test database, since it looks up the program
        // master; only afterwards is the driver name changed.
        db.setConnectionSettings(ctx().settings());
        GnErrorLog log;
        const TDateTime date = encodeDate(2026, 3, 2);
        if (c.cached)
            log.InicLogCache(QStringLiteral("P"), 1, 60, db, QStringLiteral("U"), date, {}, 0);
        else
            log.InicLog(QStringLiteral("P"), 1, 60, db, QStringLiteral("U"), date, {}, 0);
        // The same connection now names a server that is not there: every write fails.
        db.setDriverName(QString::fromLatin1(c.driver));
        // Forgets what the opening executed, so the list compared below holds the failing write's
        // statements alone.
        db.executed.clear();
        try {
            log.GrabarLogQ2(QStringLiteral("m"));
            FAIL() << "expected the connection to fail";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message().startsWith(QStringLiteral("Error GrabarLog: ")), c.prefixed)
                << e.what();
        }
        EXPECT_EQ(db.executed, c.expected);
    }
}

VARNEL_INSTANTIATE_DB_TEST(GnErrorLogRowCounts);

} // namespace
} // namespace varnel
