#include "command_line.h"

#include "db_command.h"
#include "exit_codes.h"
#include "gui_command.h"
#include "run_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace varnel {

namespace {

const QString kDescription = QStringLiteral(
    "The payroll suite's host.\n"
    "\n"
    "Commands:\n"
    "  gui [--database URL] [--company N] [--user U] [--module PATH]\n"
    "      Open the suite's window with the process module (login from the options or the\n"
    "      settings in ~/.config/Varnel/varnel.conf).\n"
    "  run --database URL --company N --user U --date TEXT --weeks N [--validate-weeks]\n"
    "      [--subsidy] [--where \"COLUMN OP VALUE\"]... [--report FILE.pdf]\n"
    "      Run the timetable-to-novelties process without a screen.\n"
    "  db init --database URL [--demo [--year YEAR]] [--replace]\n"
    "      Create the payroll schema in an SQLite file (sqlite:PATH) or a PostgreSQL database\n"
    "      (postgresql://[user@]host[:port]/name), optionally with a demo company.\n"
    "\n"
    "Run 'varnel <command> --help' for the options of a command.");

} // namespace

int runCommandLine(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("The command to run: gui, run or db."),
                                 QStringLiteral("command [options]"));
    // The command's own options are the command's business.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    if (!parser.parse(arguments)) {
        err << "varnel: " << parser.errorText() << "\nRun 'varnel --help' for the commands.\n";
        return kExitUsage;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help)) {
        out << parser.helpText();
        return kExitSuccess;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return kExitSuccess;
    }
    if (positional.isEmpty()) {
        err << "varnel: no command given\n\n" << parser.helpText();
        return kExitUsage;
    }
    const QString& command = positional.front();
    if (command == u"db")
        return runDbCommand(arguments);
    if (command == u"gui")
        return runGuiCommand(arguments);
    if (command == u"run")
        return runRunCommand(arguments);
    err << "varnel: unknown command '" << command << "'\nRun 'varnel --help' for the commands.\n";
    return kExitUsage;
}

} // namespace varnel
