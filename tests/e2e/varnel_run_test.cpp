/*
 * Runs the `varnel run` command end to end on a demo payroll database and judges it from outside:
 * exit code, standard output, standard error, the files it writes and the rows left in NM_NOVED.
 * The fixture builds the arguments, runs the command on the test's own database and reads the
 * processed teachers back from the progress lines. Expected lists and counts mostly come from SQL
 * on that same database, so they follow the demo data. The exit codes expected are 0 for a run
 * without errors, 3 for a run that finished but logged some, 2 for refused arguments and 1 for a
 * run cut short.
 */
#include "tests/host/app/demo_database.h"
#include "tests/support/python_csv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::Outcome;

// The closing line of a finished run: this one goes with exit code 0, the next with exit code 3. A
// run that was refused or cut short must print neither.
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores");
const QString kInactive = QStringLiteral("El Empleado no se encuentra activo");

// `count` times --where COD_EMPL > n.
QStringList manyConditions(int count) {
    // Each condition takes two entries, so a count of 3000 gives 6000 arguments. The numbers run
    // from 0 to count - 1, so no two conditions are alike.
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments << QStringLiteral("--where") << QStringLiteral("COD_EMPL > %1").arg(i);
    return arguments;
}

// Runs within one test share the database, so novelties written by one run are still there for the
// next. Tests that check for "nothing written" therefore compare counts before and after instead
// of expecting zero.
class VarnelRun : public test::DemoDbTest {
protected:
    // The run's arguments: the demo company, the end of November, `extra` after them.
    QStringList runArguments(const QStringList& extra = {}) {
        // The year comes from the demo data's own constant, so the process date stays within the
        // month that data covers.
        return demoRunArguments(QStringLiteral("30/11/%1").arg(test::kDemoYear), extra);
    }
    Outcome run(const QStringList& extra = {}) {
        return test::varnelOn(ctx(), runArguments(extra));
    }

    // Reads only the first column, so a query may select or sort by more. Going through a whole
    // number gives plain digits such as "1003", comparable with the codes cut from the progress
    // lines. A failed query records a test failure and yields an empty list.
    QStringList codes(const QString& sql) {
        QStringList result;
        QSqlQuery q(ctx().db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next())
            result.append(QString::number(q.value(0).toLongLong()));
        return result;
    }
    qint64 novelties() {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED")).toLongLong();
    }

    // The teachers the run took up, from its progress lines: "[###---] 3/40 1003 NAME".
    static QStringList processed(const Outcome& run) {
        // The third group is the employee code: "] 3/40 1003" gives "1003". A teacher with several
        // lines in the list appears once for each, and the repeats are kept on purpose because
        // callers compare counts and whole lists.
        static const QRegularExpression line(QStringLiteral(R"(\] (\d+)/(\d+) (\d+))"));
        QStringList result;
        for (auto it = line.globalMatch(run.err); it.hasNext();)
            result.append(it.next().captured(3));
        return result;
    }

    // An active teacher with timetable lines in November whose run logs nothing.
    QString regularTeacher() {
        // Tries the active teachers in code order, one real run each, until one exits with 0.
        // These trial runs are not dry runs, so take any count of novelties after calling this,
        // not before.
        const QStringList inactive = inactiveTeachers();
        for (const QString& code : codes(QStringLiteral(
                 "SELECT DISTINCT COD_EMPL FROM NM_DHODO WHERE COD_EMPR = 1 ORDER BY COD_EMPL")))
            if (!inactive.contains(code)) {
                const Outcome one =
                    run({QStringLiteral("--where"), QStringLiteral("COD_EMPL=") + code});
                if (one.exitCode == 0)
                    return code;
            }
        // ADD_FAILURE does not stop the test, so callers must still assert that the code is not
        // empty before building conditions from it.
        ADD_FAILURE() << "no teacher of the demo runs without errors";
        return {};
    }
    QStringList inactiveTeachers() {
        return codes(QStringLiteral("SELECT DISTINCT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 AND "
                                    "IND_ACTI IN ('I', 'R') ORDER BY COD_EMPL"));
    }
};

// The whole list is run with every teacher included, so the inactive ones make it end with 3 while
// the others still get their novelties.
TEST_P(VarnelRun, TheDemoSchoolEndsWithErrorsPrintsEachEntryAndWritesTheReport) {
    const QString pdf = path(QStringLiteral("errores.pdf"));
    const Outcome r = run({QStringLiteral("--validate-weeks"), QStringLiteral("--subsidy"),
                           QStringLiteral("--report"), pdf});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(kWithErrors)) << r.out.toStdString();
    // Counts rows, not distinct teachers, because the run prints one progress line for each row of
    // the list.
    const int teachers =
        ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO WHERE COD_EMPR = 1")).toInt();
    EXPECT_EQ(processed(r).size(), teachers) << r.err.toStdString();
    // Both places take the same number, so with 40 rows this looks for "40/40", the progress line
    // of the last one.
    EXPECT_TRUE(r.err.contains(QStringLiteral("%1/%1").arg(teachers)));
    for (const QString& code : inactiveTeachers())
        EXPECT_TRUE(r.out.contains(code + QStringLiteral(":  ") + kInactive))
            << code.toStdString() << "\n"
            << r.out.toStdString();
    EXPECT_GT(novelties(), 0);
    // Subsidy novelties share the table with the rest and are told apart by their observation
    // text. They are expected here because the run was given --subsidy.
    EXPECT_GT(ctx()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED WHERE OBS_ERVA = "
                                         "'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE'"))
                  .toInt(),
              0);

    // Stops here if the report is absent, since the text extraction below would have nothing to
    // read.
    ASSERT_TRUE(QFile::exists(pdf)) << r.out.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // False if pdftotext cannot be started or takes over 60 seconds, so the tool must be installed
    // where the tests run. The "-" argument sends its text to standard output.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString report = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(report.contains(kInactive)) << report.toStdString();
}

TEST_P(VarnelRun, WhereNarrowsTheTeacherList) {
    const QString code = regularTeacher();
    ASSERT_FALSE(code.isEmpty());
    struct Case {
        const char* name;
        QStringList conditions;
    };
    // Every case must select the same single teacher. For code 1003 the fourth one asks for >=
    // 1003 and <= 1003: joined with AND only 1003 is left, joined with OR the whole list would
    // pass. It also writes one column name in lower case.
    const QList<Case> cases = {
        {"no blanks", {QStringLiteral("COD_EMPL=%1").arg(code)}},
        {"blanks", {QStringLiteral("COD_EMPL = %1").arg(code)}},
        {"between", {QStringLiteral("COD_EMPL BETWEEN %1 AND %1").arg(code)}},
        {"two on one column, joined with AND",
         {QStringLiteral("cod_empl >= %1").arg(code), QStringLiteral("COD_EMPL<=%1").arg(code)}},
        {"two columns",
         {QStringLiteral("COD_EMPL = %1").arg(code), QStringLiteral("COD_EMPR = 1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList extra;
        for (const QString& condition : c.conditions)
            extra << QStringLiteral("--where") << condition;
        const Outcome r = run(extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Comparing whole lists also demands exactly one progress line, so neither another teacher
        // nor a second line of this one gets through.
        EXPECT_EQ(processed(r), QStringList{code}) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(kSuccess)) << r.out.toStdString();
    }

    // LIKE with the user's own wildcards takes the rows the database's LIKE takes.
    const QString pattern = QStringLiteral("%_1%");
    // The pattern wants a 1 with at least one character before it: "A1" matches and "1A" does not.
    // The exit code of this run is not checked, so the matches may include teachers that log
    // errors.
    const Outcome like =
        run({QStringLiteral("--where"), QStringLiteral("NRO_CONT LIKE '%1'").arg(pattern)});
    const QStringList expected = codes(
        QStringLiteral("SELECT COD_EMPL FROM NM_DHODO WHERE COD_EMPR = 1 AND NRO_CONT LIKE '%1' "
                       "ORDER BY COD_EMPL, NRO_CONT")
            .arg(pattern));
    // Without this, two empty lists would compare equal and the check would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    // Both sides are sorted as text because only the selection is compared, not the order. Repeats
    // survive sorting, so a teacher with two matching contracts must be processed twice.
    QStringList got = processed(like);
    got.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(got, want) << like.err.toStdString();

    // A condition no teacher meets: nothing to process, and the run ends well.
    const Outcome none = run({QStringLiteral("--where"), QStringLiteral("COD_EMPL = 1")});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(processed(none).isEmpty());
    EXPECT_TRUE(none.out.contains(kSuccess));
}

// A single failing teacher is enough for exit code 3, and the report must be written even though
// nobody else was processed.
TEST_P(VarnelRun, OneInactiveTeacherEndsWithErrors) {
    const QStringList inactive = inactiveTeachers();
    ASSERT_FALSE(inactive.isEmpty());
    const Outcome r =
        run({QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + inactive.front(),
             QStringLiteral("--report"), path(QStringLiteral("uno.pdf"))});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(inactive.front() + QStringLiteral(":  ") + kInactive))
        << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("uno.pdf"))));
}

// The ending of the file name selects the format, and "-" means text on standard output. All the
// explained runs are dry runs, so the novelty count must be the same after them.
TEST_P(VarnelRun, ExplainWritesEachTeacherAsTextCsvAndPdf) {
    const QString code = regularTeacher();
    ASSERT_FALSE(code.isEmpty());
    const QStringList month{QStringLiteral("--validate-weeks"), QStringLiteral("--subsidy"),
                            QStringLiteral("--dry-run")};
    // Taken after regularTeacher, whose trial runs may have added novelties of their own.
    const qint64 before = novelties();

    // The text, on standard output and in a file alike.
    const Outcome printed =
        run(month + QStringList{QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + code,
                                QStringLiteral("--explain"), QStringLiteral("-")});
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QString text = path(QStringLiteral("explicacion.txt"));
    const Outcome written =
        run(month + QStringList{QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + code,
                                QStringLiteral("--explain"), text});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString block = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(block.startsWith(QStringLiteral("Docente ") + code)) << block.toStdString();
    for (const char* part : {"Fecha de pago: ", "Ventana: semanas de nómina", "Línea 1: ",
                             ": contado", "Horas: ", "Resultado: novedad nueva, secuencia 1"})
        EXPECT_TRUE(block.contains(QString::fromUtf8(part))) << part << "\n" << block.toStdString();
    // A prefix check rather than equality, as standard output may go on after the explanation.
    EXPECT_TRUE(printed.out.startsWith(block)) << printed.out.toStdString();

    // The CSV of every teacher, read back by a standard reader: each line's counted days are
    // its day rows marked counted.
    const QString csv = path(QStringLiteral("explicacion.csv"));
    const Outcome all = run(month + QStringList{QStringLiteral("--explain"), csv});
    EXPECT_EQ(all.exitCode, 3) << all.err.toStdString();
    const QList<QStringList> rows = test::readWithPythonCsv(csv);
    ASSERT_GT(rows.size(), 1);
    const QStringList header = rows.front();
    ASSERT_EQ(header.value(0), QStringLiteral("Tipo"));
    // Finds a column by its heading, so the order of the columns may change freely. The heading
    // must be spelled exactly, accents included: an unknown one gives -1, which is no valid index.
    const auto column = [&](const char* name) { return header.indexOf(QString::fromUtf8(name)); };
    QSet<QString> teachers;
    // Both maps are keyed by teacher, contract and line. `counted` is the tally made here from the
    // day rows, `said` is the figure the CSV itself states for that line.
    QMap<QString, int> counted;
    QMap<QString, int> said;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        ASSERT_EQ(r.size(), header.size()) << r.join(u'|').toStdString();
        const QString teacher = r[column("Identificación")] + u'/' + r[column("Contrato")];
        teachers.insert(teacher);
        // Rows of other types still count towards the set of teachers above, which is how a
        // teacher without day rows is included.
        if (r[0] != QStringLiteral("Línea"))
            continue;
        const QString line = teacher + u'/' + r[column("Línea")];
        // Adds 1 or 0, and creates the entry even when adding 0. A line with no counted day thus
        // has a key in both maps, which the comparison of whole maps needs. Three day rows with
        // two marked "contado" give 2, and "Días Contados" must then say 2.
        counted[line] += r[column("Veredicto")] == QStringLiteral("contado");
        said[line] = r[column("Días Contados")].toInt();
    }
    // The key joins employee and contract, so the set must be as large as the list has rows,
    // inactive teachers included.
    EXPECT_EQ(teachers.size(),
              ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO WHERE COD_EMPR = 1"))
                  .toInt());
    EXPECT_EQ(counted, said);
    EXPECT_EQ(novelties(), before) << "a dry run with --explain wrote novelties";

    // The PDF of one teacher, read back as text.
    const QString pdf = path(QStringLiteral("explicacion.pdf"));
    const Outcome one =
        run(month + QStringList{QStringLiteral("--where"), QStringLiteral("COD_EMPL = ") + code,
                                QStringLiteral("--explain"), pdf});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString printedPdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& part :
         {QStringLiteral("Explicación del Pago del Docente"), QStringLiteral("Docente ") + code,
          QStringLiteral("Línea 1: asignatura"), QStringLiteral("Resultado: novedad nueva"),
          QStringLiteral("Vista previa")})
        EXPECT_TRUE(printedPdf.contains(part)) << part.toStdString() << "\n"
                                               << printedPdf.toStdString();

    // A name of another kind is refused before anything runs.
    const Outcome refused = run({QStringLiteral("--explain"), path(QStringLiteral("x.doc"))});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--explain"))) << refused.err.toStdString();
}

TEST_P(VarnelRun, UsageAndInputErrorsExitWithTwoAndWriteNothing) {
    const qint64 before = novelties();
    const QString company = QStringLiteral("--company");
    struct Case {
        const char* name;
        // Together with `says`, the text that standard error must contain, this makes up a case.
        // An empty list leaves the default arguments untouched, as in the locale case.
        QStringList arguments; // replaces the option of the same name, or is added
        const char* says;
        const char* locale = nullptr; // VARNEL_LOCALE instead of es_CO
    };
    // Some neighbouring cases fail at different stages: company 40000 is refused as a number,
    // being above the 32767 a 16-bit integer holds, while 99 is a valid number that no company
    // has. The last limits are passed widely: 102400 pattern characters against 1000, and 3000
    // conditions against 100.
    const QList<Case> cases = {
        {"unknown option", {QStringLiteral("--bogus")}, "bogus"},
        {"a database that is no URL",
         {QStringLiteral("--database"), QStringLiteral("mysql://x/y")},
         "--database"},
        {"a company that is no number", {company, QStringLiteral("uno")}, "--company"},
        {"a company too large", {company, QStringLiteral("40000")}, "--company"},
        {"a company that does not exist",
         {company, QStringLiteral("99")},
         "no existe la empresa 99"},
        {"an impossible date",
         {QStringLiteral("--date"), QStringLiteral("31/02/2026")},
         "La Fecha [31/02/2026] Asignada como de Proceso ... No Corresponde al Formato."},
        {"a date in words", {QStringLiteral("--date"), QStringLiteral("hoy")}, "La Fecha [hoy]"},
        {"six weeks",
         {QStringLiteral("--weeks"), QStringLiteral("6")},
         "El Nro. de Semanas a Asignar Debe Estar Entre 1 y 5 Unicamente."},
        {"weeks with a leading zero", {QStringLiteral("--weeks"), QStringLiteral("02")}, "Semanas"},
        {"a condition without operator",
         {QStringLiteral("--where"), QStringLiteral("COD_EMPL 1001")},
         "COLUMNA OP VALOR"},
        {"a column the list does not have",
         {QStringLiteral("--where"), QStringLiteral("NOM_EMPL = 'X'")},
         "no tiene la columna NOM_EMPL"},
        {"a column smuggling SQL",
         {QStringLiteral("--where"), QStringLiteral("COD_EMPL;DELETE FROM NM_NOVED = 1")},
         "COLUMNA OP VALOR"},
        {"a value that is no number",
         {QStringLiteral("--where"), QStringLiteral("COD_EMPL = 1 OR 1=1")},
         "1 OR 1=1"},
        {"a pattern on a number",
         {QStringLiteral("--where"), QStringLiteral("COD_EMPL LIKE '1%'")},
         "solo se aplica a campos de texto"},
        {"a report in a missing folder",
         {QStringLiteral("--report"), QStringLiteral("/nonexistent/folder/r.pdf")},
         "no existe la carpeta /nonexistent/folder"},
        // Regression: the run said "--date is required" instead of the window's own words.
        {"a blank date",
         {QStringLiteral("--date"), QStringLiteral(" ")},
         "No ha Asignado una Fecha de Proceso."},
        // Regression: PostgreSQL ended at the first teacher with "value too long", SQLite
        // stored the code.
        {"a user code longer than its column",
         {QStringLiteral("--user"), QStringLiteral("PRUEBA123")},
         "a lo sumo 8"},
        // Regression: these reached the database and ended the run with its limits (exit 1).
        {"a 100 KB pattern",
         {QStringLiteral("--where"),
          QStringLiteral("NRO_CONT LIKE '%1'").arg(QString(100 * 1024, u'%'))},
         "el límite es 1000"},
        {"thousands of conditions", manyConditions(3000), "el límite es 100"},
        // Regression: an unknown locale was ignored and dates were read in the system's format.
        {"an unknown locale", {}, "VARNEL_LOCALE=xx_YY", "xx_YY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments = runArguments();
        // The emptiness test comes first because front() must not be called on an empty list.
        const qsizetype at = c.arguments.isEmpty() ? -1 : arguments.indexOf(c.arguments.front());
        // {"--weeks", "6"} overwrites the value behind the default --weeks, so the option is not
        // given twice. An option missing from the defaults, such as --report, is appended, and so
        // is --where, which may be repeated.
        if (at > 0 && c.arguments.size() == 2 && c.arguments.front() != u"--where")
            arguments[at + 1] = c.arguments[1];
        else
            arguments += c.arguments;
        QMap<QString, QString> environment;
        if (c.locale)
            environment.insert(QStringLiteral("VARNEL_LOCALE"), QString::fromUtf8(c.locale));
        const Outcome r = test::varnelOn(ctx(), arguments, environment);
        // Messages are cut to 2000 characters because some cases pass very long arguments that the
        // error could echo.
        EXPECT_EQ(r.exitCode, 2) << r.err.left(2000).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.left(2000).toStdString();
        EXPECT_FALSE(r.out.contains(kSuccess) || r.out.contains(kWithErrors));
        // One language and one prefix: the message, then where the options are.
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        // Must hold before front() is used below. Blank lines were dropped by the split, so the
        // final line break does not count as a line.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("varnel run: ")))
            << r.err.left(2000).toStdString();
        for (const QString& line : lines.mid(1))
            EXPECT_TRUE(line.startsWith(QStringLiteral("Escriba 'varnel run --help'")))
                << line.left(2000).toStdString();
    }
    // Each required option left out.
    for (const char* option : {"--database", "--company", "--user", "--date", "--weeks"}) {
        SCOPED_TRACE(option);
        QStringList arguments = runArguments();
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        // Removes two entries, the option and the value that follows it, so that the value is not
        // left behind as a stray argument.
        arguments.remove(at, 2);
        const Outcome r = test::varnelOn(ctx(), arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("falta la opción %1").arg(QLatin1String(option))))
            << r.err.toStdString();
    }
    // Covers both loops above: not one of the refused runs may have added or removed a novelty.
    EXPECT_EQ(novelties(), before);
}

TEST_P(VarnelRun, ARunEndedByAnErrorExitsWithOne) {
    // The month's payroll weeks cannot be read: the run stops before any teacher. (A table
    // that is missing altogether is refused before the run, as no payroll database.)
    ctx().exec(QStringLiteral("ALTER TABLE NM_SEMHN RENAME COLUMN FEC_FINA TO FEC_FINX"));
    const qint64 before = novelties();
    // The flag makes the run ask for the payroll weeks, whose column was just renamed. The failure
    // belongs to the run itself and not to its arguments, hence 1 instead of 2.
    const Outcome r = run({QStringLiteral("--validate-weeks")});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(kSuccess) || r.out.contains(kWithErrors)) << r.out.toStdString();
    EXPECT_EQ(novelties(), before);

    // The renamed column is still in place, but this run does not ask for the weeks. Requiring the
    // file name in the message ties the failure to the absent module.
    const Outcome missing = run({QStringLiteral("--module"), path(QStringLiteral("none.odvl"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.odvl"))) << missing.err.toStdString();
}

// TEST_P only defines the tests; this line supplies the parameters they run with, so a new TEST_P
// of this fixture needs no registration of its own.
VARNEL_INSTANTIATE_DB_TEST(VarnelRun);

} // namespace
} // namespace varnel
