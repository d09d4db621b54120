/*
 * Reads the command line up to the command name, answers the top-level help and version, and hands
 * over to one of three command functions. Each of them receives the whole argument list, program
 * name and command included, and its result becomes the exit code. A missing or unknown command,
 * or a bad option before it, ends here with kExitUsage. The regional setting is tested last, once
 * the command is known, because the test depends on which command it is.
 */
#include "command_line.h"

#include "command_output.h"
#include "db_command.h"
#include "exit_codes.h"
#include "gui_command.h"
#include "run_command.h"
#include "terminal_output.h"

#include "host/runtime/format_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace varnel {

namespace {

// Every command with every option it takes; each command's own --help says what they mean.
QString description() {
    return QStringLiteral("The payroll suite's host.\n"
                          "\n"
                          "Commands:\n"
                          "  gui [--database <url>] [--company <code>] [--user <user>] "
                          "[--module <path>]\n"
                          "      [--screenshot <file.png>] [--quit-after <ms>]\n"
                          "      Open the suite's window with the process module (login from "
                          "the options or the\n"
                          "      settings in ~/.config/Varnel/varnel.conf).\n") +
           runCommandSynopsis() +
           QStringLiteral("\n      Run the timetable-to-novelties process without a screen.\n") +
           dbCommandSynopsis() +
           QStringLiteral("\n      Create the payroll schema in an SQLite file (sqlite:PATH) or "
                          "a PostgreSQL database\n"
                          "      (postgresql://[user@]host[:port]/name), optionally with a demo "
                          "company.\n"
                          "\n"
                          "Messages are in Spanish. VARNEL_LOCALE (es_CO, en_US, ...) chooses "
                          "the regional settings.\n"
                          "Run 'varnel <command> --help' for the options of a command.");
}

// The message can quote what the user typed, so it goes through terminalText before it is written.
int topLevelUsageError(const QString& message) {
    QTextStream err(stderr);
    err << "varnel: " << terminalText(message)
        << "\nEscriba 'varnel --help' para ver los comandos.\n";
    return kExitUsage;
}

} // namespace

int runCommandLine(const QStringList& arguments) {
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("The command to run: gui, run or db."),
                                 QStringLiteral("command [options]"));
    // The command's own options are the command's business.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // Unlike process(), parse() neither prints nor exits, so the wording and the exit code stay
    // with this function.
    if (!parser.parse(arguments))
        return topLevelUsageError(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    // Set only by an option placed before the command. In 'varnel gui --help' the parser files
    // --help under the positional arguments, so this test fails and the gui command receives it.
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
        QTextStream(stderr) << "varnel: no se indicó un comando\n\n" << parser.helpText();
        return kExitUsage;
    }
    const QString& command = positional.front();
    // Tested before the locale, so a mistyped command is reported as such whatever VARNEL_LOCALE
    // holds. It also lets the last return below stand for run without another comparison.
    if (command != u"db" && command != u"gui" && command != u"run")
        return topLevelUsageError(QStringLiteral("comando desconocido '%1'").arg(command));
    // Dates are read and shown after these settings: a name that is no locale would silently
    // give the system's.
    const QString locale = qEnvironmentVariable("VARNEL_LOCALE").trimmed();
    // Searches the raw list because the parser did not interpret options after the command. With
    // an unknown VARNEL_LOCALE, 'varnel run --help' still reaches the command.
    const bool asksForHelp = arguments.contains(QStringLiteral("--help")) ||
                             arguments.contains(QStringLiteral("-h")) ||
                             arguments.contains(QStringLiteral("--help-all"));
    // The db command is let through with any locale name. An unset variable and one holding only
    // blanks both count as no choice, since the value was trimmed.
    if (command != u"db" && !asksForHelp && !locale.isEmpty() && !isKnownLocaleName(locale))
        return reportUsageError(command == u"gui" ? "gui" : "run",
                                QStringLiteral("VARNEL_LOCALE=%1 no es una configuración regional "
                                               "conocida (es_CO, es_ES, en_US, ...)")
                                    .arg(locale));
    if (command == u"db")
        return runDbCommand(arguments);
    if (command == u"gui")
        return runGuiCommand(arguments);
    return runRunCommand(arguments);
}

} // namespace varnel
