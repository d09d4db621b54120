/*
 * Defines the command line of the db command and turns a parsed one into a DbRequest. addTo must
 * fill the parser before it parses; dbRequest then reads it back through the same DbOptions
 * object. Checks run in a fixed order, from the action through the database address to the
 * numbers, and the first that fails sets the error text and ends the work. Nothing is opened here.
 */
#include "db_options.h"

#include "database_url.h"

#include <QDate>

namespace varnel {

QCommandLineOption DbOptions::addTo(QCommandLineParser& parser) const {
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
    for (const QCommandLineOption* option :
         {&database, &demo, &replace, &year, &teachers, &history, &companies})
        parser.addOption(*option);
    return parser.addHelpOption();
}

std::optional<DbRequest> dbRequest(const QCommandLineParser& parser, const DbOptions& o,
                                   QString* error) {
    // Lets each check report and leave in one statement; `error` is written without a test, so
    // callers must pass a valid pointer.
    const auto fail = [error](const QString& why) -> std::optional<DbRequest> {
        *error = why;
        return std::nullopt;
    };
    const QStringList positional = parser.positionalArguments();
    // Element 0 is the command word itself, so the action is element 1 and anything from element 2
    // on is surplus.
    if (positional.size() < 2)
        return fail(QStringLiteral("falta la acción; la acción es init"));
    if (positional[1] != u"init")
        return fail(
            QStringLiteral("acción desconocida '%1'; la acción es init").arg(positional[1]));
    if (positional.size() > 2)
        return fail(QStringLiteral("sobra el argumento '%1'").arg(positional[2]));
    if (!parser.isSet(o.database))
        return fail(QStringLiteral("falta la opción --database"));

    QString why;
    std::optional<ConnectionSettings> settings = parseDatabaseUrl(parser.value(o.database), &why);
    if (!settings)
        return fail(why);
    DbRequest request;
    request.database = std::move(*settings);
    DatabaseSetupOptions& options = request.setup;
    SchoolLoadOptions& school = request.school;

    options.replace = parser.isSet(o.replace);
    options.demo = parser.isSet(o.demo);
    // The default has to be in place before the loop below, which overwrites it only when --year
    // is given.
    options.demoYear = QDate::currentDate().year();
    // Each number goes with the option it refines and lies in its range.
    const struct {
        // The references point into `o` and `value` points into `request`, so a row stores its
        // number straight into the result.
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
        // The last name is the one quoted in messages, so an option with a short and a long name
        // must list the long one last.
        const QString name = n.option.names().constLast();
        if (!parser.isSet(n.with))
            return fail(QStringLiteral("--%1 va con --%2").arg(name, n.with.names().constLast()));
        // The number is stored before it is checked; that does no harm, since a failure returns
        // nullopt and drops the whole request.
        bool ok = false;
        *n.value = parser.value(n.option).toInt(&ok);
        if (!ok || *n.value < n.low || *n.value > n.high)
            return fail(QStringLiteral("--%1 lleva %2 de %3 a %4")
                            .arg(name, QString::fromUtf8(n.what))
                            .arg(n.low)
                            .arg(n.high));
    }
    // The loop has already ensured that --teachers came too and that companies is at least 1, so
    // the division is defined. It rounds down to the smallest even share: with a minimum of 40,
    // 120 teachers over 3 companies pass at 40 each, while 119 give 39 and are refused.
    if (parser.isSet(o.companies)) {
        if (school.teachers / school.companies < kSchoolMinTeachers)
            return fail(QStringLiteral("--teachers %1 no alcanza para %2 empresas de al "
                                       "menos %3 docentes")
                            .arg(school.teachers)
                            .arg(school.companies)
                            .arg(kSchoolMinTeachers));
    }
    return request;
}

} // namespace varnel
