#include "command_output.h"

#include "exit_codes.h"

#include "host/runtime/exception.h"

namespace varnel {

QTextStream& standardOutput() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& standardError() {
    static QTextStream stream(stderr);
    return stream;
}

int reportUsageError(const char* command, const QString& message) {
    standardError() << "varnel " << command << ": " << message << "\n"
                    << "Run 'varnel " << command << " --help' for the options.\n";
    standardError().flush();
    return kExitUsage;
}

int reportFailure(const char* command, const QString& message) {
    standardError() << "varnel " << command << ": " << message << "\n";
    standardError().flush();
    return kExitFailure;
}

std::optional<int> parseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QCommandLineOption& help, const char* command,
                                int positionals) {
    if (!parser.parse(arguments))
        return reportUsageError(command, parser.errorText());
    if (parser.isSet(help)) {
        standardOutput() << parser.helpText();
        standardOutput().flush();
        return kExitSuccess;
    }
    const QStringList given = parser.positionalArguments();
    if (positionals >= 0 && given.size() > positionals)
        return reportUsageError(command,
                                QStringLiteral("unexpected argument '%1'").arg(given[positionals]));
    return std::nullopt;
}

QString exceptionText(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Exception*>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

} // namespace varnel
