#include "db_command.h"

#include "command_output.h"
#include "database_url.h"
#include "db_options.h"
#include "db_printout.h"
#include "exit_codes.h"
#include "password_prompt.h"
#include "sqlite_file.h"
#include "terminal_output.h"

#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/exception.h"
#include "resources/database_setup.h"

#include <QCommandLineParser>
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

} // namespace

QString dbCommandSynopsis() {
    const DbOptions options;
    return commandSynopsis(QStringLiteral("db init"), options.synopsis());
}

int runDbCommand(const QStringList& arguments) {
    // Read once and out of the environment before anything else runs.
    std::optional<QString> environmentPassword = takeEnvironmentSecret("VARNEL_DB_PASSWORD");

    QCommandLineParser parser;
    const DbOptions o;
    const QCommandLineOption help = o.addTo(parser);

    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, -1))
        return *done;

    QString why;
    std::optional<DbRequest> request = dbRequest(parser, o, &why);
    if (!request)
        return usageError(why);
    ConnectionSettings& settings = request->database;
    const DatabaseSetupOptions& options = request->setup;
    const SchoolLoadOptions& school = request->school;

    const SqlDialect& dialect = SqlDialect::forDriver(settings.driver);
    providePassword(settings, environmentPassword, databaseDisplayName(settings));

    const QString where = databaseDisplayName(settings);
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
        ConnectionSettings target = settings;
        if (dialect.storesInFile()) {
            if (QFileInfo::exists(settings.database)) {
                const DatabaseSetupResult check = checkExistingSqliteFile(settings, options);
                if (check.status == DatabaseSetupResult::Status::SchemaPresent)
                    return failure(schemaPresentMessage(check));
            } else {
                newFile.emplace(settings.database);
                target.database = newFile->buildPath();
            }
        }
        DatabaseSetupResult result;
        {
            // Closed before a file being built is taken away or moved.
            const auto close = qScopeGuard([] { closeSqlConnection(kConnection); });
            QSqlDatabase db = openSqlConnection(target, kConnection);
            settings.password.clear();
            target.password.clear();
            result = setUpDatabase(db, settings.driver, options, school);
        }
        if (result.status == DatabaseSetupResult::Status::SchemaPresent)
            return failure(schemaPresentMessage(result));
        if (newFile && !newFile->publish())
            return failure(QStringLiteral("Otro proceso creó el archivo mientras este trabajaba; "
                                          "se dejó como estaba y no se cambió nada"));
        printDbSummary(settings, result, options.replace);
        return kExitSuccess;
    } catch (const Exception& e) {
        return failure(e.message());
    } catch (const std::exception& e) {
        return failure(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace varnel
