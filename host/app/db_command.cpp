#include "db_command.h"

#include "command_output.h"
#include "database_url.h"
#include "exit_codes.h"
#include "password_prompt.h"
#include "sqlite_file.h"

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
                                       "Dropped the %1 payroll tables that were there.\n")
                                       .arg(result.tablesDropped)
                                 : QStringLiteral("There was no payroll table to drop.\n"));
    standardOutput() << QStringLiteral("Created the payroll schema in %1: %2 tables.\n")
                            .arg(where)
                            .arg(result.tablesCreated);
    if (const auto& demo = result.demo) {
        standardOutput() << QStringLiteral("Wrote demo company %1 \"%2\", school year %3:\n")
                                .arg(demo->company)
                                .arg(demo->companyName)
                                .arg(demo->year);
        standardOutput() << QStringLiteral(
                                "  %1 teachers with %2 contracts (%3 in the employee table, %4 "
                                "without a contract row)\n")
                                .arg(demo->teachers)
                                .arg(demo->contracts)
                                .arg(demo->employees)
                                .arg(demo->withoutContract);
        standardOutput() << QStringLiteral(
                                "  %1 timetable lines, %2 teacher categories, %3 process groups\n")
                                .arg(demo->timetableLines)
                                .arg(demo->categories)
                                .arg(demo->processGroups);
        standardOutput()
            << QStringLiteral(
                   "  %1 calendar days in 2 calendars (%2 public holidays in %3 and %4)\n")
                   .arg(demo->calendarDays)
                   .arg(demo->holidays)
                   .arg(demo->year)
                   .arg(demo->year + 1);
        standardOutput() << QStringLiteral("  %1 payroll weeks, %2 payroll periods\n")
                                .arg(demo->payrollWeeks)
                                .arg(demo->payrollPeriods);
        standardOutput() << QStringLiteral("  %1 countries, %2 political divisions\n")
                                .arg(demo->countries)
                                .arg(demo->divisions);
        standardOutput() << QStringLiteral("  %1 novelties of earlier months and other processes\n")
                                .arg(demo->novelties);
        standardOutput() << QStringLiteral(
                                "and company %1 \"%2\": %3 teacher with %4 of the timetable "
                                "lines, no payroll parameters\n")
                                .arg(kDemoSecondCompany)
                                .arg(demo->secondCompanyName)
                                .arg(demo->secondCompanyTeachers)
                                .arg(demo->secondCompanyLines);
    }
    if (const auto& school = result.school)
        standardOutput() << QStringLiteral("Grew the school by %1 teachers: %2 contracts, %3 timetable "
                                "lines, %4 novelties of %5 earlier months and other processes\n")
                     .arg(school->teachers)
                     .arg(school->contracts)
                     .arg(school->timetableLines)
                     .arg(school->novelties)
                     .arg(school->historyMonths);
    standardOutput().flush();
}

QString schemaPresentMessage(const DatabaseSetupResult& result) {
    return QStringLiteral("The database already holds the payroll schema (%1 of its %2 tables); "
                          "nothing was changed. Use --replace to drop it and create it anew.")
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
    QSqlDatabase db =
        QSqlDatabase::addDatabase(SqlDialect::forDriver(settings.driver).qtDriver(), name);
    db.setDatabaseName(settings.database);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        throw DatabaseError(db.lastError().text());
    return checkDatabaseSetup(db, settings.driver, options);
}

} // namespace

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
    const QCommandLineOption database(
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("The database: sqlite:PATH (a file, created when absent) or "
                       "postgresql://[user@]host[:port]/name (an existing database)."),
        QStringLiteral("url"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Also write the demo company: a school with about 40 hourly "
                       "teachers, their contracts and timetables, calendars, payroll "
                       "weeks and periods."));
    const QCommandLineOption replace(
        QStringLiteral("replace"),
        QStringLiteral("Drop the payroll tables that are there, with all their rows, "
                       "and create them anew. Other tables are left alone; a view, foreign key or "
                       "function of the site's that depends on them stops it."));
    const QCommandLineOption year(
        QStringLiteral("year"),
        QStringLiteral("School year of the demo company (default: the current year); "
                       "needs --demo."),
        QStringLiteral("year"));
    const QCommandLineOption teachers(
        QStringLiteral("teachers"),
        QStringLiteral("Grow the demo school to N teachers of its shape (40 to 99999), for "
                       "load tests; needs --demo."),
        QStringLiteral("N"));
    const QCommandLineOption history(
        QStringLiteral("history"),
        QStringLiteral("With --teachers: the novelties of that many months before November "
                       "(0 to 120)."),
        QStringLiteral("months"));
    parser.addOption(database);
    parser.addOption(demo);
    parser.addOption(replace);
    parser.addOption(year);
    parser.addOption(teachers);
    parser.addOption(history);
    const QCommandLineOption help = parser.addHelpOption();

    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, -1))
        return *done;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return usageError(QStringLiteral("no action given; the action is init"));
    if (positional[1] != u"init")
        return usageError(
            QStringLiteral("unknown action '%1'; the action is init").arg(positional[1]));
    if (positional.size() > 2)
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional[2]));
    if (!parser.isSet(database))
        return usageError(QStringLiteral("--database is required"));

    QString why;
    std::optional<ConnectionSettings> settings = parseDatabaseUrl(parser.value(database), &why);
    if (!settings)
        return usageError(why);

    DatabaseSetupOptions options;
    options.replace = parser.isSet(replace);
    options.demo = parser.isSet(demo);
    options.demoYear = QDate::currentDate().year();
    if (parser.isSet(year)) {
        if (!options.demo)
            return usageError(QStringLiteral("--year needs --demo"));
        bool ok = false;
        options.demoYear = parser.value(year).toInt(&ok);
        if (!ok || options.demoYear < 1984 || options.demoYear > 9998)
            return usageError(QStringLiteral("--year takes a year from 1984 to 9998"));
    }

    SchoolLoadOptions school;
    if (parser.isSet(teachers)) {
        if (!options.demo)
            return usageError(QStringLiteral("--teachers needs --demo"));
        bool ok = false;
        school.teachers = parser.value(teachers).toInt(&ok);
        if (!ok || school.teachers < 40 || school.teachers > kSchoolMaxTeachers)
            return usageError(
                QStringLiteral("--teachers takes a number from 40 to %1").arg(kSchoolMaxTeachers));
    }
    if (parser.isSet(history)) {
        if (!parser.isSet(teachers))
            return usageError(QStringLiteral("--history needs --teachers"));
        bool ok = false;
        school.historyMonths = parser.value(history).toInt(&ok);
        if (!ok || school.historyMonths < 0 || school.historyMonths > kSchoolMaxHistoryMonths)
            return usageError(QStringLiteral("--history takes a number of months from 0 to %1")
                                  .arg(kSchoolMaxHistoryMonths));
    }

    const SqlDialect& dialect = SqlDialect::forDriver(settings->driver);
    providePassword(*settings, environmentPassword, databaseDisplayName(*settings));

    const QString where = databaseDisplayName(*settings);
    const auto failure = [&](const QString& message) {
        closeSqlConnection(kConnection);
        standardError() << "varnel db init: " << where << ": " << message << "\n";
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
            return failure(QStringLiteral("Another process created the file while this one "
                                          "worked; it was left as it is and nothing was changed"));
        printSummary(*settings, result, options.replace);
        return kExitSuccess;
    } catch (const Exception& e) {
        return failure(e.message());
    } catch (const std::exception& e) {
        return failure(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace varnel
