#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <exception>
#include <optional>

namespace varnel {

// What the commands write to the terminal: one stream each for standard output and error.
QTextStream& standardOutput();
QTextStream& standardError();

// The line after a usage error that says where the options are.
QString usageHint(const char* command);
// "varnel <command>: message" on standard error, and the hint where the options are.
// Returns kExitUsage. The message is written as terminalText() makes it.
int reportUsageError(const char* command, const QString& message);
// "varnel <command>: message" on standard error, as terminalText() makes it. Returns
// kExitFailure.
int reportFailure(const char* command, const QString& message);

// Parses a command's line: answers --help, refuses what the parser refuses and more than
// `positionals` positional arguments (-1: any number). Returns the exit code when the command
// is done with that, nullopt when it goes on.
std::optional<int> parseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QCommandLineOption& help, const char* command,
                                int positionals);

// One option in a command's synopsis: "--name <value>", in brackets unless required, "..."
// after it when it may be repeated.
struct SynopsisOption {
    const QCommandLineOption* option = nullptr;
    bool required = false;
    bool repeated = false;
};
// "command --a <x> [--b]...", wrapped to the width of a help text, continuation lines
// indented under the command.
QString commandSynopsis(const QString& command, const QList<SynopsisOption>& options);

// The message of an error of ours (its Spanish text) or of any other exception.
QString exceptionText(const std::exception& error);

} // namespace varnel
