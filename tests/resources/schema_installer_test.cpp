/*
 * Tests how the schema is installed, detected and dropped on each backend, and which rules its
 * tables then keep for the rows written to them. The fixture gives every parameterised test a
 * fresh database in m_db and the number of tables to expect in m_tables. Nothing is installed
 * beforehand, so each test calls installSchema at the point where it needs the tables. Small
 * helpers insert one novelty or read one column of numbers, and the tests judge the returned
 * counts, the errors and the rows that remain.
 */
#include "resources/schema_installer.h"

#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"
#include "tests/resources/schema_fixture.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace varnel {
namespace {

using test::Backend;

// The process's own insert of an hour novelty: 28 values by position, rmt_nove as 0.
const QString kInsertNovelty =
    QStringLiteral("INSERT INTO nm_noved VALUES (:cod_empr, 0, :cod_empl, :nro_cont, :cod_conc, "
                   ":sec_conc, :fec_pago, "
                   ":fec_real, 'V', :can_nove, :val_cuot, :NUM_CUOT, 0, 0, NULL, NULL, NULL, NULL, "
                   ":cod_ccos, NULL, NULL, "
                   "0, :obs_erva, 'D', :act_usua, :act_hora, 'A', NULL)");

class SchemaInstallerTest : public test::SchemaDbTest {
protected:
    // Gives the date in the form that the driver's dialect binds, which the date columns of that
    // backend accept.
    QVariant date(int y, int m, int d) {
        return SqlDialect::forDriver(ctx().driver()).bindDateTime(encodeDate(y, m, d));
    }

    // Inserts one hour novelty; returns the database's error text, empty on success.
    QString insertNovelty(int secConc) {
        // Errors are returned and not reported as failures, so a test can expect an insert to go
        // through or to be refused.
        QSqlQuery q(m_db);
        if (!q.prepare(kInsertNovelty))
            return q.lastError().text();
        q.bindValue(QStringLiteral(":cod_empr"), 1);
        q.bindValue(QStringLiteral(":cod_empl"), 52123456.0);
        q.bindValue(QStringLiteral(":nro_cont"), QStringLiteral("HC2026-001"));
        q.bindValue(QStringLiteral(":cod_conc"), 10);
        // The only value that differs between calls. Two calls with the same number therefore send
        // the same row twice.
        q.bindValue(QStringLiteral(":sec_conc"), secConc);
        q.bindValue(QStringLiteral(":fec_pago"), date(2026, 2, 27));
        q.bindValue(QStringLiteral(":fec_real"), date(2026, 2, 27));
        q.bindValue(QStringLiteral(":can_nove"), 8.0);
        q.bindValue(QStringLiteral(":val_cuot"), 200.0);
        // Placeholder names are matched with their case, so this one is in capitals here as it is
        // in the statement.
        q.bindValue(QStringLiteral(":NUM_CUOT"), 100.0);
        q.bindValue(QStringLiteral(":cod_ccos"), 120);
        q.bindValue(QStringLiteral(":obs_erva"), QStringLiteral("Docentes - Asignatura MAT06"));
        q.bindValue(QStringLiteral(":act_usua"), QStringLiteral("ADMIN"));
        q.bindValue(QStringLiteral(":act_hora"), date(2026, 2, 27));
        return q.exec() ? QString() : q.lastError().text();
    }

    // A NULL reads as 0, so the checks that no number is 0 also catch a row that was never
    // numbered.
    QList<qlonglong> column(const QString& sql) {
        QList<qlonglong> values;
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next())
            values.append(q.value(0).toLongLong());
        return values;
    }
};

// Looks at the database before and after the install. The novelty insert gives its values by
// position, so the number and order of the columns matter as much as their names.
TEST_P(SchemaInstallerTest, InstallsEveryTableWithTheBindingColumnOrder) {
    EXPECT_FALSE(schemaPresent(m_db, ctx().driver()));
    EXPECT_EQ(installSchema(m_db, ctx().driver()), m_tables);
    EXPECT_TRUE(schemaPresent(m_db, ctx().driver()));
    EXPECT_EQ(existingSchemaTables(m_db, ctx().driver()), schemaTables(ctx().driver()));

    const QSqlRecord record = m_db.record(ctx().storedName(QStringLiteral("NM_NOVED")));
    ASSERT_EQ(record.count(), 28);
    EXPECT_EQ(record.fieldName(1).toLower(), QStringLiteral("rmt_nove"));
    // Fields count from 0, so index 22 is the 23rd value of the insert, the observation. The names
    // are put in lower case because databases differ in the case they return.
    EXPECT_EQ(record.fieldName(22).toLower(), QStringLiteral("obs_erva"));
    EXPECT_EQ(record.fieldName(27).toLower(), QStringLiteral("cas_cont"));
}

// The repeat must fail at a table that already exists, and the error must say where in the script
// that was.
TEST_P(SchemaInstallerTest, ASecondInstallFailsNamingTheLineAndKeepsTheRows) {
    installSchema(m_db, ctx().driver());
    ASSERT_EQ(insertNovelty(1), QString());
    try {
        installSchema(m_db, ctx().driver());
        // Ends the test as failed. Without it, an install that threw nothing would pass over the
        // checks in the handler.
        FAIL() << "the second install went through";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(".sql, line "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("CREATE TABLE NM_DHODO"))) << e.what();
    }
    // Still the one row from before, so the failed install neither dropped nor emptied the table.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED")), QList<qlonglong>{1});
}

TEST_P(SchemaInstallerTest, DropTakesOnlyItsOwnTables) {
    // A table that the schema does not own. It stands beside the others during the install and
    // must outlive the drop.
    ctx().exec(QStringLiteral("CREATE TABLE OTHER_TABLE (X INTEGER)"));
    installSchema(m_db, ctx().driver());
    EXPECT_EQ(dropSchema(m_db, ctx().driver()), m_tables);
    EXPECT_FALSE(schemaPresent(m_db, ctx().driver()));
    EXPECT_TRUE(m_db.tables().contains(QStringLiteral("other_table"), Qt::CaseInsensitive));
    // Sequences and trigger functions went too, or a new install would trip over them.
    EXPECT_EQ(installSchema(m_db, ctx().driver()), m_tables);
    // An insert also uses the numbering, which shows that the second install brought back more
    // than the bare tables.
    EXPECT_EQ(insertNovelty(1), QString());
}

// One table is enough to count as present, so a half-installed schema is not mistaken for none.
// The table made here has a single column, so the match goes by name and not by shape.
TEST_P(SchemaInstallerTest, PartOfTheSchemaCountsAsPresent) {
    ctx().exec(QStringLiteral("CREATE TABLE GN_CORMT (COD_EMPR SMALLINT)"));
    EXPECT_TRUE(schemaPresent(m_db, ctx().driver()));
    EXPECT_EQ(existingSchemaTables(m_db, ctx().driver()), QStringList{QStringLiteral("GN_CORMT")});
}

// The insert always sends 0 as rmt_nove, and the database has to put a number of its own in its
// place, for single rows as well as for several in one statement.
TEST_P(SchemaInstallerTest, NoveltiesSentWithZeroGetNumbersOfTheirOwn) {
    installSchema(m_db, ctx().driver());
    for (int sec = 1; sec <= 3; ++sec)
        ASSERT_EQ(insertNovelty(sec), QString());
    // Several rows with 0 in one statement must not meet each other on the key.
    ctx().exec(QStringLiteral("INSERT INTO NM_NOVED SELECT cod_empr, 0, cod_empl, nro_cont, "
                              "cod_conc, sec_conc + 10, fec_pago, "
                              "fec_real, tip_nove, can_nove, val_cuot, num_cuot, val_tota, "
                              "sal_nove, for_vaca, for_pri1, for_pri2, "
                              "for_cesa, cod_ccos, cod_terc, abr_apli, sec_apli, obs_erva, "
                              "est_nove, act_usua, act_hora, act_esta, "
                              "CAS_CONT FROM NM_NOVED WHERE sec_conc <= 2"));

    // Three single inserts and two copies make five rows: the rows with sec_conc 1 and 2 are
    // written again as 11 and 12.
    const QList<qlonglong> numbers = column(QStringLiteral("SELECT rmt_nove FROM NM_NOVED"));
    EXPECT_EQ(numbers.size(), 5);
    // A set drops repeated values, so a size of 5 means that all five numbers differ.
    EXPECT_EQ(QSet<qlonglong>(numbers.begin(), numbers.end()).size(), 5);
    EXPECT_FALSE(numbers.contains(0));
}

TEST_P(SchemaInstallerTest, TheSameSequenceNumberCannotBeWrittenTwice) {
    installSchema(m_db, ctx().driver());
    ASSERT_EQ(insertNovelty(7), QString());
    EXPECT_NE(insertNovelty(7), QString());
    // Only sec_conc is different in this row, so the refusal before it came from the repeated
    // number and not from another value.
    EXPECT_EQ(insertNovelty(8), QString());
    EXPECT_EQ(column(QStringLiteral("SELECT sec_conc FROM NM_NOVED ORDER BY sec_conc")),
              (QList<qlonglong>{7, 8}));
}

TEST_P(SchemaInstallerTest, ErrorLogRowsAreNumberedWhetherTheNumberIsLeftOutOrZero) {
    installSchema(m_db, ctx().driver());
    // Direct mode leaves RMT_ERRO out; the Oracle form writes 0. Same session key both times,
    // as cached mode does with one row per entry.
    for (const QString& extra : {QString(), QStringLiteral(", RMT_ERRO")}) {
        QSqlQuery q(m_db);
        // The first pass fills both markers with nothing and leaves the column out; the second
        // adds the column name to the list and a 0 to the values.
        ASSERT_TRUE(q.prepare(
            QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                           "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO%1) "
                           "VALUES (?, ?, 'A', 1, 77, 'ADMIN', 'VNmDphdn', ?, 0, ?%2)")
                .arg(extra, extra.isEmpty() ? QString() : QStringLiteral(", 0"))));
        q.addBindValue(QStringLiteral("ADMIN"));
        q.addBindValue(date(2026, 3, 1));
        q.addBindValue(date(2026, 3, 1));
        q.addBindValue(QStringLiteral("<b>123:</b>  El Empleado no se encuentra activo"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    const QList<qlonglong> numbers = column(QStringLiteral("SELECT RMT_ERRO FROM GN_DLOGE"));
    // Both elements are read next, so the test must stop here if a row is missing.
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_FALSE(numbers.contains(0));
}

TEST_P(SchemaInstallerTest, ADateInAnotherFormIsRefused) {
    installSchema(m_db, ctx().driver());
    const auto insertDay = [&](const QVariant& day) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral(
            "INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, INI_TIPC, FEC_CALE, IND_LABO) "
            "VALUES (1, 1, 'HC', ?, 'S')"));
        q.addBindValue(day);
        return q.exec();
    };
    EXPECT_FALSE(insertDay(QStringLiteral("22/12/2026")));
    // The same statement with a properly bound date goes through, so the first refusal was due to
    // the form of the date.
    EXPECT_TRUE(insertDay(date(2026, 12, 22)));
}

TEST(SchemaInstaller, SqliteKeepsOnlyCanonicalDateText) {
    // The servers have date types of their own; SQLite relies on the schema's checks.
    test::DbContext context(Backend::Sqlite);
    QSqlDatabase db = context.db();
    installSchema(db, context.driver());
    struct Case {
        const char* name;
        QVariant value;
        bool accepted;
    };
    // 30 February has the right shape but is no real day, so a check of the pattern alone would
    // let it in. NULL is accepted because this column allows it.
    const Case cases[] = {
        {"canonical", QStringLiteral("2026-12-22 00:00:00"), true},
        {"with a time", QStringLiteral("2026-12-22 14:30:05"), true},
        {"null in a column that allows it", QVariant(), true},
        {"date without time", QStringLiteral("2026-12-22"), false},
        {"T separator", QStringLiteral("2026-12-22T00:00:00"), false},
        {"day that does not exist", QStringLiteral("2026-02-30 00:00:00"), false},
        {"day count", 46378.0, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_VENC) VALUES (1, ?, 'C', ?)"));
        // The number goes up for every case, refused or not, so no row fails for repeating an
        // earlier one and only the date decides.
        q.addBindValue(double(++row));
        q.addBindValue(c.value);
        EXPECT_EQ(q.exec(), c.accepted) << q.lastError().text().toStdString();
    }
}

// A contract number stored as HC1 must be found when the search text carries three blanks after
// it, on every backend.
TEST_P(SchemaInstallerTest, FixedWidthTextComparesWithoutTrailingBlanks) {
    installSchema(m_db, ctx().driver());
    ctx().exec(QStringLiteral(
        "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, 5, 'HC1', 'A')"));
    EXPECT_EQ(ctx()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE NRO_CONT = 'HC1   '"))
                  .toInt(),
              1);
}

TEST(SchemaInstaller, RefusesADriverItHasNoScriptFor) {
    EXPECT_THROW(schemaTables(QStringLiteral("MYSQL")), Exception);
    // The driver name may be in lower case, and both backends list the same tables in the same
    // order.
    EXPECT_EQ(schemaTables(QStringLiteral("pg")), schemaTables(QStringLiteral("SQLITE")));
}

// Gives the TEST_P tests their backend; the plain TEST ones do not take part in this.
VARNEL_INSTANTIATE_DB_TEST(SchemaInstallerTest);

} // namespace
} // namespace varnel
