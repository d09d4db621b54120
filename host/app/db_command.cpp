#include "db_command.h"

#include "command_output.h"
#include "database_url.h"
#include "exit_codes.h"
#include "password_prompt.h"
#include "sqlite_file.h"
#include "terminal_output.h"

#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/exception.h"
#include "resources/database_setup.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QTextStream>

namespace varnel {

namespace {

const char* const kCommand = "db";

const QString kConnection = QStringLiteral("varnel-db");

int usageError(const QString& message) {
    return reportUsageError(kCommand, message);
}

void printSummary(const ConnectionSettings& settings, const DatabaseSetupResult& result,
                  bool replace) {
    const QString where = databaseDisplayName(settings);
    if (replace)
        standardOutput() << (result.tablesDropped > 0
                                 ? QStringLiteral(
                                       "Se borraron las %1 tablas de nómina que había.\n")
                                       .arg(result.tablesDropped)
                                 : QStringLiteral("No había tablas de nómina que borrar.\n"));
    standardOutput() << QStringLiteral("Se creó el esquema de nómina en %1: %2 tablas.\n")
                            .arg(where)
                            .arg(result.tablesCreated);
    if (const auto& demo = result.demo) {
        standardOutput() << QStringLiteral("Se escribió la empresa de demostración %1 \"%2\", año "
                                           "escolar %3:\n")
                                .arg(demo->company)
                                .arg(demo->companyName)
                                .arg(demo->year);
        standardOutput() << QStringLiteral(
                                "  %1 docentes con %2 contratos (%3 en la tabla de empleados, "
                                "%4 sin fila de contrato)\n")
                                .arg(demo->teachers)
                                .arg(demo->contracts)
                                .arg(demo->employees)
                                .arg(demo->withoutContract);
        standardOutput() << QStringLiteral(
                                "  %1 líneas de horario, %2 categorías docentes, %3 grupos de "
                                "proceso\n")
                                .arg(demo->timetableLines)
                                .arg(demo->categories)
                                .arg(demo->processGroups);
        standardOutput()
            << QStringLiteral("  %1 días de calendario en 2 calendarios (%2 festivos en %3 y %4)\n")
                   .arg(demo->calendarDays)
                   .arg(demo->holidays)
                   .arg(demo->year)
                   .arg(demo->year + 1);
        standardOutput() << QStringLiteral("  %1 semanas de nómina, %2 períodos de nómina\n")
                                .arg(demo->payrollWeeks)
                                .arg(demo->payrollPeriods);
        standardOutput() << QStringLiteral("  %1 países, %2 divisiones políticas\n")
                                .arg(demo->countries)
                                .arg(demo->divisions);
        standardOutput() << QStringLiteral("  %1 novedades de meses anteriores y de otros "
                                           "procesos\n")
                                .arg(demo->novelties);
        standardOutput() << QStringLiteral(
                                "y la empresa %1 \"%2\": %3 docente con %4 de las líneas de "
                                "horario, sin parámetros de nómina\n")
                                .arg(kDemoSecondCompany)
                                .arg(demo->secondCompanyName)
                                .arg(demo->secondCompanyTeachers)
                                .arg(demo->secondCompanyLines);
    }
    if (const auto& school = result.school) {
        standardOutput() << QStringLiteral("Se amplió el colegio en %1 docentes: %2 contratos, %3 "
                                           "líneas de horario, %4 novedades de %5 "
                                           "meses anteriores y de otros procesos\n")
                                .arg(school->teachers)
                                .arg(school->contracts)
                                .arg(school->timetableLines)
                                .arg(school->novelties)
                                .arg(school->historyMonths);
        if (school->schools.size() > 1) {
            QStringList shares;
            for (const SchoolLoadSummary::School& s : school->schools)
                shares << QStringLiteral("%1 (%2)").arg(s.company).arg(s.teachers);
            standardOutput() << QStringLiteral("repartidos en %1 empresas, cada una con su "
                                               "calendario, semanas y categorías: %2\n")
                                    .arg(school->schools.size())
                                    .arg(shares.join(QStringLiteral(", ")));
        }
    }
    standardOutput().flush();
}

QString schemaPresentMessage(const DatabaseSetupResult& result) {
    return QStringLiteral("La base de datos ya tiene el esquema de nómina (%1 de sus %2 tablas); "
                          "no se cambió nada. Con --replace se borra y se crea de nuevo.")
        .arg(result.tablesFound)
        .arg(result.schemaTables);
}

// Asks an existing SQLite file what setUpDatabase would answer, through a connection that
// changes nothing: the working connection switches the journal mode, which rewrites the header
// of a file made by another tool.
DatabaseSetupResult checkExistingSqliteFile(const ConnectionSettings& settings,
                                            const DatabaseSetupOptions& options) {
    const QString name = kConnection + QStringLiteral("-check");
    const auto close = qScopeGuard([&] { closeSqlConnection(name); });
    const SqlDialect& dialect = SqlDialect::forDriver(settings.driver);
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.qtDriver(), name);
    db.setDatabaseName(settings.database);
    db.setConnectOptions(dialect.traits().connectOptions);
    if (!db.open())
        throw DatabaseError(db.lastError().text());
    return checkDatabaseSetup(db, settings.driver, options);
}

// The options of `varnel db`, once for its parser and for the synopsis of `varnel --help`.
struct DbOptions {
    QCommandLineOption database{
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("The database: sqlite:PATH (a file, created when absent) or "
                       "postgresql://[user@]host[:port]/name (an existing database)."),
        QStringLiteral("url")};
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Also write the demo company: a school with about 40 "
                                           "hourly teachers, their contracts and timetables, "
                                           "calendars, payroll weeks and periods.")};
    QCommandLineOption replace{
        QStringLiteral("replace"),
        QStringLiteral("Drop the payroll tables that are there, with all their rows, and create "
                       "them anew. Other tables are left alone; a view, foreign key or function "
                       "of the site's that depends on them stops it.")};
    QCommandLineOption year{QStringLiteral("year"),
                            QStringLiteral("School year of the demo company (default: the "
                                           "current year); needs --demo."),
                            QStringLiteral("year")};
    QCommandLineOption teachers{QStringLiteral("teachers"),
                                QStringLiteral("Grow the demo school to N teachers of its shape "
                                               "(40 to 99999), for load tests; needs --demo."),
                                QStringLiteral("N")};
    QCommandLineOption history{QStringLiteral("history"),
                               QStringLiteral("With --teachers: the novelties of that many "
                                              "months before November (0 to 120)."),
                               QStringLiteral("months")};
    QCommandLineOption companies{
        QStringLiteral("companies"),
        QStringLiteral("With --teachers: spread them evenly over K schools (1 to 99, at least 40 "
                       "teachers each): the demo company and 101, 102, ..., each with its "
                       "calendars, weeks, periods and categories."),
        QStringLiteral("K")};

    QList<SynopsisOption> synopsis() const {
        return {{&database, true}, {&demo},      {&year},   {&teachers},
                {&history},        {&companies}, {&replace}};
    }
};

} // namespace

QString dbCommandSynopsis() {
    const DbOptions options;
    return commandSynopsis(QStringLiteral("db init"), options.synopsis());
}

int runDbCommand(const QStringList& arguments) {
    // Read once and out of the environment before anything else runs.
    std::optional<QString> environmentPassword = takeEnvironmentSecret("VARNEL_DB_PASSWORD");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates the payroll database: every table the process reads or writes, with its keys,\n"
        "and on request a demo company to try the process on.\n"
        "\n"
        "Actions:\n"
        "  init   create the schema (and with --demo the demo company). A database that already\n"
        "         holds the schema is refused and left unchanged unless --replace is given.\n"
        "\n"
        "A PostgreSQL password is read from VARNEL_DB_PASSWORD or, when standard input is a\n"
        "terminal, from a prompt; never from the command line.\n"
        "Exit codes: 0 done, 1 failed (nothing is left half done), 2 usage error."));
    parser.addPositionalArgument(QStringLiteral("db"), QStringLiteral("The database command."),
                                 QStringLiteral("db"));
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("What to do: init."),
                                 QStringLiteral("init"));
    const DbOptions o;
    for (const QCommandLineOption* option :
         {&o.database, &o.demo, &o.replace, &o.year, &o.teachers, &o.history, &o.companies})
        parser.addOption(*option);
    const QCommandLineOption help = parser.addHelpOption();

    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, -1))
        return *done;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return usageError(QStringLiteral("falta la acción; la acción es init"));
    if (positional[1] != u"init")
        return usageError(
            QStringLiteral("acción desconocida '%1'; la acción es init").arg(positional[1]));
    if (positional.size() > 2)
        return usageError(QStringLiteral("sobra el argumento '%1'").arg(positional[2]));
    if (!parser.isSet(o.database))
        return usageError(QStringLiteral("falta la opción --database"));

    QString why;
    std::optional<ConnectionSettings> settings = parseDatabaseUrl(parser.value(o.database), &why);
    if (!settings)
        return usageError(why);

    DatabaseSetupOptions options;
    options.replace = parser.isSet(o.replace);
    options.demo = parser.isSet(o.demo);
    options.demoYear = QDate::currentDate().year();
    SchoolLoadOptions school;
    // Each number goes with the option it refines and lies in its range.
    const struct {
        const QCommandLineOption& option;
        const QCommandLineOption& with;
        const char* what;
        int low;
        int high;
        int* value;
    } numbers[] = {
        {o.year, o.demo, "un año", 1984, 9998, &options.demoYear},
        {o.teachers, o.demo, "un número", kSchoolMinTeachers, kSchoolMaxTeachers, &school.teachers},
        {o.history, o.teachers, "un número de meses", 0, kSchoolMaxHistoryMonths,
         &school.historyMonths},
        {o.companies, o.teachers, "un número de empresas", 1, kSchoolMaxCompanies,
         &school.companies},
    };
    for (const auto& n : numbers) {
        if (!parser.isSet(n.option))
            continue;
        const QString name = n.option.names().constLast();
        if (!parser.isSet(n.with))
            return usageError(
                QStringLiteral("--%1 va con --%2").arg(name, n.with.names().constLast()));
        bool ok = false;
        *n.value = parser.value(n.option).toInt(&ok);
        if (!ok || *n.value < n.low || *n.value > n.high)
            return usageError(QStringLiteral("--%1 lleva %2 de %3 a %4")
                                  .arg(name, QString::fromUtf8(n.what))
                                  .arg(n.low)
                                  .arg(n.high));
    }
    if (parser.isSet(o.companies)) {
        if (school.teachers / school.companies < kSchoolMinTeachers)
            return usageError(QStringLiteral("--teachers %1 no alcanza para %2 empresas de al "
                                             "menos %3 docentes")
                                  .arg(school.teachers)
                                  .arg(school.companies)
                                  .arg(kSchoolMinTeachers));
    }

    const SqlDialect& dialect = SqlDialect::forDriver(settings->driver);
    providePassword(*settings, environmentPassword, databaseDisplayName(*settings));

    const QString where = databaseDisplayName(*settings);
    const auto failure = [&](const QString& message) {
        closeSqlConnection(kConnection);
        standardError() << "varnel db: " << terminalText(where) << ": " << terminalText(message)
                        << "\n";
        standardError().flush();
        return kExitFailure;
    };

    try {
        // A new SQLite file is built aside and appears complete or not at all; a failure or a
        // process that loses the race to create it takes away only its own work.
        std::optional<NewSqliteFile> newFile;
        ConnectionSettings target = *settings;
        if (dialect.storesInFile()) {
            if (QFileInfo::exists(settings->database)) {
                const DatabaseSetupResult check = checkExistingSqliteFile(*settings, options);
                if (check.status == DatabaseSetupResult::Status::SchemaPresent)
                    return failure(schemaPresentMessage(check));
            } else {
                newFile.emplace(settings->database);
                target.database = newFile->buildPath();
            }
        }
        DatabaseSetupResult result;
        {
            // Closed before a file being built is taken away or moved.
            const auto close = qScopeGuard([] { closeSqlConnection(kConnection); });
            QSqlDatabase db = openSqlConnection(target, kConnection);
            settings->password.clear();
            target.password.clear();
            result = setUpDatabase(db, settings->driver, options, school);
        }
        if (result.status == DatabaseSetupResult::Status::SchemaPresent)
            return failure(schemaPresentMessage(result));
        if (newFile && !newFile->publish())
            return failure(QStringLiteral("Otro proceso creó el archivo mientras este trabajaba; "
                                          "se dejó como estaba y no se cambió nada"));
        printSummary(*settings, result, options.replace);
        return kExitSuccess;
    } catch (const Exception& e) {
        return failure(e.message());
    } catch (const std::exception& e) {
        return failure(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace varnel
