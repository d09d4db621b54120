/*
 * Opens and closes named Qt connections for the four dialects and gives access to the SQLite
 * handle beneath one. Opening replaces a connection of the same name, addresses the database as
 * the dialect asks (file, host and port, or ODBC string), then runs the session statements and,
 * for SQLite, registers its text functions. A failure at any of these steps removes the half-made
 * connection and throws one DatabaseError. Qt wants no QSqlDatabase copy left when a connection is
 * removed, which explains the scopes and resets here.
 */
#include "sql_connection.h"

#include "sql_dialect.h"
#include "statement_runner.h"

#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace varnel {

namespace {

QString scrub(QString text, const QString& password) {
    // A driver may echo its connection string; short passwords would mangle every message.
    if (password.size() >= 4)
        text.replace(password, QStringLiteral("****"));
    return text;
}

// CHR(n) by Unicode code point: 241 gives "ñ", returned as its two UTF-8 bytes. NULL in gives NULL
// out, as SQL functions usually do.
void sqliteChr(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto code = static_cast<char32_t>(sqlite3_value_int64(argv[0]));
    const QByteArray utf8 = QString::fromUcs4(&code, 1).toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes at once; the local array is gone when the
    // function returns.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

template <bool Upper> void sqliteCase(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its length: sqlite3_value_text may convert the value to UTF-8,
    // and the byte count must be of that form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QString value = QString::fromUtf8(text, bytes);
    // Letter by letter, as the query-by-example upper-cases its values (and PostgreSQL its
    // columns): the full mapping would turn "ß" into "SS" on this side only.
    const QByteArray utf8 = (Upper ? ansiUpperCase(value) : ansiLowerCase(value)).toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// SQLite keeps such functions per connection, so each newly opened one needs them again.
void registerSqliteFunctions(QSqlDatabase& db) {
    sqlite3* raw = sqliteHandle(db);
    if (!raw)
        throw DatabaseError(
            QStringLiteral("No se obtuvo el manejador de SQLite para registrar funciones"));
    // SQLITE_DETERMINISTIC promises the same result for the same argument, which lets SQLite
    // factor calls out of loops and accept them in indexes.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function(raw, "CHR", 1, flags, nullptr, sqliteChr, nullptr, nullptr);
    // SQLite's own UPPER/LOWER change ASCII letters only; the statements compare accented names.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(raw, "UPPER", 1, flags, nullptr, sqliteCase<true>, nullptr,
                                     nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(raw, "LOWER", 1, flags, nullptr, sqliteCase<false>, nullptr,
                                     nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(QStringLiteral("No se pudieron registrar las funciones de SQLite: ") +
                            QString::fromUtf8(sqlite3_errmsg(raw)));
}

void runSetup(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

// An attribute value as ODBC requires it: in braces, a closing brace doubled.
QString odbcValue(const QString& value) {
    // A value a}b becomes {a}}b}, so a semicolon or brace inside it cannot end the attribute
    // early.
    QString quoted = value;
    quoted.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

} // namespace

// User and password are appended to both forms, the site's own string and the one built here.
QString odbcConnectionString(const ConnectionSettings& s) {
    const SqlDialect& dialect = SqlDialect::forDriver(s.driver);
    const SqlDialect::Traits& t = dialect.traits();
    const QString upper = s.database.toUpper();
    QString text;
    if (upper.contains(QLatin1String("DRIVER=")) || upper.contains(QLatin1String("DSN="))) {
        text = s.database; // a site's own connection string
        if (!text.endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
    } else {
        const auto attribute = [&](const QString& key, const QString& value) {
            text += key + QLatin1Char('=') + odbcValue(value) + QLatin1Char(';');
        };
        // The environment variable named by the dialect overrides its default driver name.
        attribute(QStringLiteral("DRIVER"),
                  qEnvironmentVariable(qPrintable(t.odbcDriverVariable), t.odbcDriverDefault));
        // Without a server key, address and database share one attribute: server "host:1521" and
        // database "ORCL" give "DBQ={host:1521/ORCL};". With no server the database name stands
        // alone.
        if (t.odbcServerKey.isEmpty()) {
            attribute(t.odbcDatabaseKey,
                      s.server.isEmpty() ? s.database : s.server + QLatin1Char('/') + s.database);
        } else {
            QString server = s.server;
            // SQL Server's driver separates the port with a comma, so "srv:1433" is sent as
            // "srv,1433".
            if (!t.odbcPortSeparator.isNull())
                server.replace(QLatin1Char(':'), t.odbcPortSeparator);
            attribute(t.odbcServerKey, server);
            attribute(t.odbcDatabaseKey, s.database);
        }
        if (!t.odbcTrustCertificateKey.isEmpty())
            text += t.odbcTrustCertificateKey +
                    (s.trustServerCertificate ? QStringLiteral("=yes;") : QStringLiteral("=no;"));
    }
    // An empty user or password adds no attribute, which leaves one already in the site's own
    // string in force.
    if (!s.user.isEmpty())
        text += QStringLiteral("UID=") + odbcValue(s.user) + QLatin1Char(';');
    if (!s.password.isEmpty())
        text += QStringLiteral("PWD=") + odbcValue(s.password) + QLatin1Char(';');
    return text;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver's handle comes as a variant that names its type; the check must precede the cast,
    // since another driver's handle is no sqlite3 pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so its data is a pointer to that pointer.
    return *static_cast<sqlite3* const*>(handle.constData());
}

QSqlDatabase openSqlConnection(const ConnectionSettings& settings, const QString& connectionName) {
    closeSqlConnection(connectionName);
    const SqlDialect& dialect = SqlDialect::forDriver(settings.driver);
    if (!QSqlDatabase::isDriverAvailable(dialect.qtDriver()))
        throw DatabaseError(QStringLiteral("No está disponible el controlador %1 para %2")
                                .arg(dialect.qtDriver(), dialect.name()));

    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.qtDriver(), connectionName);
    // Connect options count only when set before open().
    db.setConnectOptions(dialect.traits().connectOptions);
    switch (dialect.addressing()) {
    case SqlAddressing::File:
        db.setDatabaseName(settings.database);
        break;
    case SqlAddressing::HostAndPort: {
        const int colon = settings.server.lastIndexOf(QLatin1Char(':'));
        // "db:5433" splits into host "db" and port 5433. Without a colon the port is left unset
        // and the driver uses its default.
        if (colon > 0) {
            db.setHostName(settings.server.left(colon));
            db.setPort(settings.server.mid(colon + 1).toInt());
        } else {
            db.setHostName(settings.server);
        }
        db.setDatabaseName(settings.database);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        break;
    }
    case SqlAddressing::OdbcString:
        // User and password travel quoted inside the string: the driver would append them
        // unquoted.
        db.setDatabaseName(odbcConnectionString(settings));
        break;
    }

    // Each failure after addDatabase ends here. The message names the server for ODBC, where the
    // database setting may be a whole connection string, and the database otherwise.
    const auto fail = [&](const QString& text) {
        const QString message =
            QStringLiteral("No se pudo conectar a la base de datos '%1' (%2): %3")
                .arg(dialect.addressing() == SqlAddressing::OdbcString ? settings.server
                                                                       : settings.database,
                     dialect.name(), scrub(text, settings.password));
        // The local handle is dropped first: removing a connection still referenced leaves Qt
        // warning that it is in use.
        db = QSqlDatabase();
        closeSqlConnection(connectionName);
        throw DatabaseError(message);
    };

    if (!db.open())
        fail(db.lastError().text());
    // A connection without its session settings would behave differently from the others, so a
    // failed setup statement counts as a failed opening.
    try {
        for (const QString& statement : dialect.sessionStatements())
            runSetup(db, statement);
        if (dialect.traits().ownTextFunctions)
            registerSqliteFunctions(db);
    } catch (const Exception& e) {
        fail(e.message());
    }
    return db;
}

void closeSqlConnection(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    // Statements prepared on this connection are let go while it still exists.
    forgetPreparedStatements(connectionName);
    {
        // The false keeps Qt from opening the connection merely to close it. The block ends this
        // handle's life before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace varnel
