#include "gnlibre/session.h"

#include "gnlibre_fixture.h"

#include "host/data/local_dataset.h"
#include "host/runtime/exception.h"
#include "tests/support/table_contents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace varnel {
namespace {

// The driver name is matched without regard to letter case, as the MSSQL/mssql and ORA/Ora pairs
// show. A driver that is neither of these gets no statements, and that is not an error.
TEST(GnSessionAfterConnect, StatementsPerDriverName) {
    struct Case {
        const char* driver;
        QStringList expected;
    };
    const Case cases[] = {
        {"MSSQL", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
        {"mssql", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
        {"ORA", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}},
        {"Ora", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}},
        {"SQLITE", {}},
        {"PG", {}},
        {"SYBASE", {}},
    };
    GnSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // A fresh recorder for each case keeps the executed list to this case's statements, while
        // the session is shared to show that an earlier driver leaves nothing behind that changes
        // the next result.
        test::RecordingDatabase db;
        db.setDriverName(QString::fromLatin1(c.driver));
        session.DBGnLibreAfterConnect(db);
        EXPECT_EQ(db.executed, c.expected);
    }
}

TEST(GnSessionAfterConnect, IsTheLibraryConnectionsHandler) {
    test::DbContext ctx(test::Backend::Sqlite);
    GnSession session;
    EXPECT_EQ(session.DBGnLibre.objectName(), QStringLiteral("DBGnLibre"));
    EXPECT_FALSE(session.DBGnLibre.loginPrompt());
    session.DBGnLibre.setConnectionSettings(ctx.settings());
    session.DBGnLibre.open();
    // SQLite is one of the drivers that get no statements after connecting, so opening the
    // connection must leave the counter at zero.
    EXPECT_EQ(session.DBGnLibre.statementCount(), 0u);
}

// ---- the texts settings file ----

class TextsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_saved = qgetenv("VARNEL_TEXTS_ROOT");
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // this flag is what lets TearDown tell the two apart. Both reads must come before qputenv
        // overwrites the value.
        m_hadRoot = qEnvironmentVariableIsSet("VARNEL_TEXTS_ROOT");
        qputenv("VARNEL_TEXTS_ROOT", m_root.path().toLocal8Bit());
    }
    void TearDown() override {
        if (m_hadRoot)
            qputenv("VARNEL_TEXTS_ROOT", m_saved);
        else
            qunsetenv("VARNEL_TEXTS_ROOT");
    }
    // Each file in a root of its own: the settings reader keeps what it read of a path.
    void write(const QString& relative, const QByteArray& content) {
        // The directories are held until the fixture is destroyed, because QTemporaryDir removes
        // its directory in its destructor. They sit behind unique_ptr since a QTemporaryDir cannot
        // be copied into a vector.
        m_roots.push_back(std::make_unique<QTemporaryDir>());
        const QString root = m_roots.back()->path();
        qputenv("VARNEL_TEXTS_ROOT", root.toLocal8Bit());
        const QString path = QDir(root).filePath(relative);
        // Opening a file for writing does not create its parent directories, so the folder part of
        // the relative path is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed and flushed when f goes out of scope at the end of this method, so a
        // read made after write() returns sees the whole content.
        f.write(content);
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<QTemporaryDir>> m_roots;
    QByteArray m_saved;
    bool m_hadRoot = false;
    GnSession m_session;
};

TEST_F(TextsFile, VersionMSSQLFallsBackTo65) {
    // Nothing has been written yet, so the root is still the empty directory from SetUp and the
    // fallback comes from a missing file.
    EXPECT_EQ(m_session.VersionMSSQL(), 65) << "no file";
    struct Case {
        const char* name;
        QByteArray content;
        int16_t expected;
    };
    // A missing key and a value that is not a number both give 65. A number too large for the
    // 16-bit result keeps its low bits instead of falling back: 65626 is 65536 + 90, so the answer
    // is 90.
    const Case cases[] = {
        {"a number", "[VERSION]\nMSSQL=90\n", 90},
        {"section and key in another case", "[version]\nmssql=80\n", 80},
        {"no number", "[VERSION]\nMSSQL=noventa\n", 65},
        {"no key", "[VERSION]\nORA=11\n", 65},
        {"low 16 bits", "[VERSION]\nMSSQL=65626\n", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("VERSION/textos.INI"), c.content);
        EXPECT_EQ(m_session.VersionMSSQL(), c.expected);
    }
}

TEST_F(TextsFile, FechaServidorWritesThePatternOrRaises) {
    // Day, month, minute and second are single digits, so the expected texts also prove zero
    // padding. Day 2 and month 3 differ, which makes a swapped order visible.
    const TDateTime when = encodeDate(2026, 3, 2) + encodeTime(14, 5, 9, 0);
    // With no pattern there is no default format: the call must raise, and FAIL reports it if it
    // returns normally.
    try {
        m_session.FechaServidor(when);
        FAIL() << "no pattern configured";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
    // In these patterns mm is the month and nn the minute, so yyyy-mm-dd hh:nn:ss turns into 03
    // for March and 05 for the minutes.
    write(QStringLiteral("Version/Textos.ini"),
          "[FormatoFechaServidor]\nFormato=yyyy-mm-dd hh:nn:ss\n");
    EXPECT_EQ(m_session.FechaServidor(when), QStringLiteral("2026-03-02 14:05:09"));
    // The same session must follow the new pattern, so it may not hold on to the one it used in
    // the call before.
    write(QStringLiteral("Version/Textos.ini"),
          "[FormatoFechaServidor]\nFormato=dd/mm/yyyy, hh:nn\n");
    EXPECT_EQ(m_session.FechaServidor(when), QStringLiteral("02/03/2026, 14:05"));
}

// The example the package installs for /etc/varnel/Version/Textos.ini reads as it says.
TEST_F(TextsFile, TheInstalledExampleIsReadAsItSays) {
    QFile example(QStringLiteral(VARNEL_TEXTS_EXAMPLE));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly)) << VARNEL_TEXTS_EXAMPLE;
    // The example is copied into a temporary root, so the test goes through the same lookup as the
    // others and does not depend on what is installed on the machine.
    write(QStringLiteral("Version/Textos.ini"), example.readAll());
    EXPECT_EQ(m_session.FechaServidor(encodeDate(2026, 3, 2) + encodeTime(14, 5, 9, 0)),
              QStringLiteral("02/03/2026"));
    // 65 is also the fallback, so this holds whether the example sets the key to 65 or leaves it
    // out.
    EXPECT_EQ(m_session.VersionMSSQL(), 65);
}

// ---- political divisions ----

class GnSessionDivisions : public test::SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that method alone. Without this
        // check the inserts would run against a schema that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // One table holds all levels below the country, with zeros in the codes under the row's
        // own level: (57, 5, 0, 0) is a department, (57, 5, 1, 0) a municipality and (57, 5, 1, 3)
        // a locality, each named in nom_mpio. Country 0 has a row on purpose, so that not finding
        // it proves a rule and not missing data.
        ctx().execScript(
            QStringLiteral("INSERT INTO GN_PAISE (cod_pais, nom_pais) VALUES (0, 'NINGUNO');"
                           "INSERT INTO GN_PAISE (cod_pais, nom_pais) VALUES (57, 'COLOMBIA');"
                           "INSERT INTO GN_DIVIP (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio)"
                           " VALUES (57, 5, 0, 0, 'ANTIOQUIA');"
                           "INSERT INTO GN_DIVIP (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio)"
                           " VALUES (57, 5, 1, 0, 'MEDELLIN');"
                           "INSERT INTO GN_DIVIP (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio)"
                           " VALUES (57, 5, 1, 3, 'BELEN');"));
    }
};

TEST_P(GnSessionDivisions, LocalQuerysNamesAndCaches) {
    GnSession session;
    struct Case {
        const char* name;
        Variant pais, dpto, mpio, loca;
        QStringList expected;
    };
    const Variant null = Variant::null();
    // A locality that is null or 0 means none was given and yields an empty name, while a code
    // without a row yields NO EXISTE. A miss at one level carries down: department 8 does not
    // exist, so municipality 1 under it is not found either.
    const Case cases[] = {
        {"all four", 57, 5, 1, 3, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "BELEN"}},
        {"null locality: empty", 57, 5, 1, null, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {"locality 0: empty", 57, 5, 1, 0, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""}},
        {"missing locality", 57, 5, 1, 9, {"COLOMBIA", "ANTIOQUIA", "MEDELLIN", "NO EXISTE"}},
        {"country 0 is never found", 0, 5, 1, null, {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},
        {"missing department", 57, 8, 1, null, {"COLOMBIA", "NO EXISTE", "NO EXISTE", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only loca starts with a text, so the cases that expect an empty locality prove that the
        // call clears the output and does not just leave it alone.
        QString pais, dpto, mpio, loca = QStringLiteral("antes");
        session.LocalQuerys(m_remote, c.pais, c.dpto, c.mpio, c.loca, pais, dpto, mpio, loca);
        EXPECT_EQ((QStringList{pais, dpto, mpio, loca}), c.expected);
    }
    // The lists were read once: a country added since is not found until they are closed.
    ctx().exec(QStringLiteral("INSERT INTO GN_PAISE (cod_pais, nom_pais) VALUES (58, 'PERU')"));
    QString pais, dpto, mpio, loca;
    session.LocalQuerys(m_remote, 58, 0, 0, null, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, QStringLiteral("NO EXISTE"));
    // Closing the country list is enough to have the next call read it again, which is how a
    // caller gets to see rows added later.
    session.QryPais.close();
    session.LocalQuerys(m_remote, 58, 0, 0, null, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, QStringLiteral("PERU"));
}

VARNEL_INSTANTIATE_DB_TEST(GnSessionDivisions);

// ---- login ids ----

class GnSessionNumbers : public test::SchemaTest {};

// Regression: the login id was the process id, the same in every container's first process.
TEST_P(GnSessionNumbers, ALoginIdIsNoneThatTheLogTablesHold) {
    // Ids of other hosts, of any company, in each table that a login id keys.
    const QString when = ctx().dateTimeLiteral(QStringLiteral("2026-11-30 00:00:00"));
    // Ids 1, 2 and 3 each go into a different table and under a different company (7, -3 and 2),
    // so a check that skips a table or filters by company would accept one of them too early.
    ctx().exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                              "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
                              "('OTRO', %1, 'A', 7, 1, 'OTRO', 'OTROPROG', %1, 0, 'x')")
                   .arg(when));
    ctx().exec(QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) "
                              "VALUES (-3, 2, 'OTRO', 'OTROPROG')"));
    ctx().exec(QStringLiteral("INSERT INTO GN_DLOGF (COD_EMPR, RMT_LOGP, RMT_FLAG) VALUES "
                              "(2, 3, 1)"));
    std::vector<int32_t> drawn = {1, 2, 3, 4};
    size_t next = 0;
    // The draws are handed out in order and at() throws past the end, so a generator that rejects
    // 4 as well ends in an exception and not in an endless loop.
    const auto draw = [&] { return drawn.at(next++); };
    EXPECT_EQ(GnSession::GenerarSesion(m_database, draw), 4);
    // Three rejected draws and one accepted make four; a higher count would mean drawing again
    // after a free id was found.
    EXPECT_EQ(next, 4u);

    // The system's own draws: positive, 31 bits, and nothing is written to take one.
    const QStringList before = test::tableContents(ctx());
    std::set<int32_t> seen;
    for (int i = 0; i < 50; ++i) {
        const int32_t n = GnSession::GenerarSesion(m_database);
        EXPECT_GT(n, 0);
        seen.insert(n);
    }
    // Random draws may repeat, so up to four duplicates in 50 are let through, while a constant or
    // nearly constant source still fails.
    EXPECT_GT(seen.size(), 45u);
    EXPECT_EQ(test::tableContents(ctx()), before);
}

VARNEL_INSTANTIATE_DB_TEST(GnSessionNumbers);

TEST(GnSessionDiviPol, SendsNullAsZeroAndWritesTheNames) {
    test::ScriptedCalls calls;
    calls.diviPolNames = {Variant(QStringLiteral("COLOMBIA")),
                          Variant(QStringLiteral("NO EXISTE"))};
    auto remote = test::scriptedConnection(calls);
    LocalDataset ds;
    ds.addField(QStringLiteral("NOM_PAIS"), FieldType::String, 40);
    ds.addField(QStringLiteral("NOM_DPTO"), FieldType::String, 30);
    ds.createDataSet();
    // The field values are written into the current record, so the dataset needs a row before
    // DiviPol is called.
    ds.append();
    GnSession session;
    session.DiviPol(*remote, ds, {Variant(57), Variant::null()},
                    {QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO")});
    // A fatal assertion, because the lines below index both elements.
    ASSERT_EQ(calls.diviPolCodes.size(), 2u);
    EXPECT_EQ(calls.diviPolCodes[0], Variant(57));
    // The type is checked apart from the value: the null code has to go out as a 32-bit integer
    // zero, not as a null.
    EXPECT_EQ(calls.diviPolCodes[1].type(), VarType::Int32);
    EXPECT_EQ(calls.diviPolCodes[1], Variant(0));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NOM_PAIS")).asString(), QStringLiteral("COLOMBIA"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NOM_DPTO")).asString(), QStringLiteral("NO EXISTE"));

    // A field the dataset lacks fails after the ones before it were set.
    ds.fieldByName(QStringLiteral("NOM_PAIS")).clear();
    EXPECT_THROW(session.DiviPol(*remote, ds, {Variant(57)},
                                 {QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_XXXX")}),
                 Exception);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NOM_PAIS")).asString(), QStringLiteral("COLOMBIA"));

    // From here on the remote call reports failure by its status, and DiviPol has to turn that
    // into an exception with a fixed message.
    calls.diviPolResult = 1;
    try {
        session.DiviPol(*remote, ds, {Variant(57)}, {QStringLiteral("NOM_PAIS")});
        FAIL() << "a non-zero status raises";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("violación de la llave"));
    }
}

} // namespace
} // namespace varnel
