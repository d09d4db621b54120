#pragma once

#include "command_output.h"

#include "host/data/connection_settings.h"
#include "resources/database_setup.h"
#include "resources/demo/load_school.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

namespace varnel {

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
    // The command's description, positional arguments and options, and --help.
    QCommandLineOption addTo(QCommandLineParser& parser) const;
};

// What the options of `varnel db` ask for, checked before anything is opened.
struct DbRequest {
    ConnectionSettings database;
    DatabaseSetupOptions setup;
    SchoolLoadOptions school;
};

// Checks the action (init) and the options: --database present and a database address, each
// number in its range and given with the option it refines, the school's teachers enough for
// its companies. On failure *error says why in one line, naming the option.
std::optional<DbRequest> dbRequest(const QCommandLineParser& parser, const DbOptions& options,
                                   QString* error);

} // namespace varnel
