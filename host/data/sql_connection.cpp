#include "sql_connection.h"

#include "sql_dialect.h"

#include "host/runtime/exception.h"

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

void sqliteChr(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto code = static_cast<char32_t>(sqlite3_value_int64(argv[0]));
    const QByteArray utf8 = QString::fromUcs4(&code, 1).toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

template <bool Upper> void sqliteCase(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QString value = QString::fromUtf8(text, bytes);
    const QByteArray utf8 = (Upper ? value.toUpper() : value.toLower()).toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void registerSqliteFunctions(QSqlDatabase& db) {
    sqlite3* raw = sqliteHandle(db);
    if (!raw)
        throw DatabaseError(
            QStringLiteral("No se obtuvo el manejador de SQLite para registrar funciones"));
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

QString odbcConnectionString(const ConnectionSettings& s, SqlDialect::Kind kind) {
    const QString upper = s.database.toUpper();
    if (upper.contains(QLatin1String("DRIVER=")) || upper.contains(QLatin1String("DSN=")))
        return s.database; // a site's own connection string
    if (kind == SqlDialect::Kind::Oracle) {
        const QString driver =
            qEnvironmentVariable("VARNEL_ODBC_ORA_DRIVER", QStringLiteral("Oracle"));
        const QString dbq =
            s.server.isEmpty() ? s.database : s.server + QLatin1Char('/') + s.database;
        return QStringLiteral("DRIVER={%1};DBQ=%2;").arg(driver, dbq);
    }
    const QString driver = qEnvironmentVariable("VARNEL_ODBC_MSSQL_DRIVER",
                                                QStringLiteral("ODBC Driver 18 for SQL Server"));
    QString server = s.server;
    server.replace(QLatin1Char(':'), QLatin1Char(','));
    return QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;TrustServerCertificate=yes;")
        .arg(driver, server, s.database);
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QSqlDatabase openSqlConnection(const ConnectionSettings& settings, const QString& connectionName) {
    closeSqlConnection(connectionName);
    const SqlDialect& dialect = SqlDialect::forDriver(settings.driver);
    if (!QSqlDatabase::isDriverAvailable(dialect.qtDriver()))
        throw DatabaseError(QStringLiteral("No está disponible el controlador %1 para %2")
                                .arg(dialect.qtDriver(), dialect.name()));

    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.qtDriver(), connectionName);
    switch (dialect.kind()) {
    case SqlDialect::Kind::Sqlite:
        db.setDatabaseName(settings.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        break;
    case SqlDialect::Kind::Postgres: {
        const int colon = settings.server.lastIndexOf(QLatin1Char(':'));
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
    case SqlDialect::Kind::SqlServer:
    case SqlDialect::Kind::Oracle:
        db.setDatabaseName(odbcConnectionString(settings, dialect.kind()));
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        break;
    }

    const auto fail = [&](const QString& text) {
        const QString message =
            QStringLiteral("No se pudo conectar a la base de datos '%1' (%2): %3")
                .arg(dialect.kind() == SqlDialect::Kind::SqlServer ||
                             dialect.kind() == SqlDialect::Kind::Oracle
                         ? settings.server
                         : settings.database,
                     dialect.name(), scrub(text, settings.password));
        db = QSqlDatabase();
        closeSqlConnection(connectionName);
        throw DatabaseError(message);
    };

    if (!db.open())
        fail(db.lastError().text());
    try {
        if (dialect.kind() == SqlDialect::Kind::Sqlite) {
            runSetup(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            // Foreign keys are off by default in SQLite; the other servers always enforce them.
            runSetup(db, QStringLiteral("PRAGMA foreign_keys=ON"));
            registerSqliteFunctions(db);
        } else if (dialect.kind() == SqlDialect::Kind::Postgres) {
            // Date-times are bound as UTC wall-clock values; the session must not shift them.
            runSetup(db, QStringLiteral("SET TIME ZONE 'UTC'"));
        }
    } catch (const Exception& e) {
        fail(e.message());
    }
    return db;
}

void closeSqlConnection(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace varnel
