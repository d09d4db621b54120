/*
 * Holds the terminal streams, error reports and argument checks that commands share. Both streams
 * are built at first use and live until the program ends, so the functions here flush after
 * writing instead of relying on destruction. parseCommand sends its refusals through
 * reportUsageError, which prints by way of reportFailure and then adds the hint.
 */
#include "command_output.h"

#include "exit_codes.h"
#include "terminal_output.h"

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

QString usageHint(const char* command) {
    return QStringLiteral("Escriba 'varnel %1 --help' para ver las opciones.")
        .arg(QLatin1String(command));
}

int reportUsageError(const char* command, const QString& message) {
    // The kExitFailure returned here is dropped, because a usage error has its own exit code.
    reportFailure(command, message);
    standardError() << usageHint(command) << "\n";
    standardError().flush();
    return kExitUsage;
}

int reportFailure(const char* command, const QString& message) {
    standardError() << "varnel " << command << ": " << terminalText(message) << "\n";
    standardError().flush();
    return kExitFailure;
}

std::optional<int> parseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                const QCommandLineOption& help, const char* command,
                                int positionals) {
    if (!parser.parse(arguments))
        return reportUsageError(command, parser.errorText());
    // Comes before the count of positional arguments, so --help answers even with one too many; an
    // unknown option beside it has already been refused.
    if (parser.isSet(help)) {
        standardOutput() << parser.helpText();
        standardOutput().flush();
        return kExitSuccess;
    }
    const QStringList given = parser.positionalArguments();
    // The index picks the first surplus argument: with a limit of 1, the arguments a, b and c give
    // a message about b.
    if (positionals >= 0 && given.size() > positionals)
        return reportUsageError(command,
                                QStringLiteral("sobra el argumento '%1'").arg(given[positionals]));
    return std::nullopt;
}

QString commandSynopsis(const QString& command, const QList<SynopsisOption>& options) {
    constexpr qsizetype kWidth = 92;
    const QString indent(6, u' ');
    QStringList lines{QStringLiteral("  ") + command};
    for (const SynopsisOption& o : options) {
        // The last declared name is shown, so an option declared with the names d and database
        // appears as --database.
        QString word = QStringLiteral("--") + o.option->names().constLast();
        if (!o.option->valueName().isEmpty())
            word += QStringLiteral(" <%1>").arg(o.option->valueName());
        if (!o.required)
            word = u'[' + word + u']';
        if (o.repeated)
            word += QStringLiteral("...");
        // The 1 is the joining blank: after 80 characters a word of 11 still fits, and one of 12
        // starts a new line. Words are not split.
        if (lines.constLast().size() + 1 + word.size() > kWidth)
            lines.append(indent + word);
        else
            lines.last() += u' ' + word;
    }
    return lines.join(u'\n');
}

QString exceptionText(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Exception*>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

} // namespace varnel
