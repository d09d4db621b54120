/*
 * Explains in a sentence for the user why a database cannot be used for payroll, with an empty
 * text meaning no objection. For a file database the tests go from cheap to costly: the path, the
 * kind of file, a first read as SQLite, then the schema tables. That last step is shared with
 * callers that already hold an open connection.
 */
#include "database_check.h"

#include "database_url.h"

#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/exception.h"
#include "resources/schema_installer.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>

namespace varnel {

namespace {

QString initHint(const QString& name) {
    return QStringLiteral("una base de datos nueva se crea con 'varnel db init --database %1'")
        .arg(name);
}

} // namespace

QString payrollSchemaProblem(QSqlDatabase& db, const QString& driver, const QString& name) {
    const QStringList all = schemaTables(driver);
    const QStringList found = existingSchemaTables(db, driver);
    if (found.size() == all.size())
        return {};
    if (found.isEmpty())
        return QStringLiteral("%1 no es una base de datos de nómina: no tiene ninguna de las %2 "
                              "tablas del esquema; %3")
            .arg(name)
            .arg(all.size())
            .arg(initHint(name));
    // Names the absent tables in schema order: with A, B and C expected and A and C found, the
    // message says 2 of 3 and lists B.
    QStringList missing;
    for (const QString& table : all)
        if (!found.contains(table))
            missing.append(table);
    return QStringLiteral("%1 no tiene completo el esquema de nómina: tiene %2 de sus %3 tablas "
                          "(faltan %4)")
        .arg(name)
        .arg(found.size())
        .arg(all.size())
        .arg(missing.join(QStringLiteral(", ")));
}

QString sqliteDatabaseProblem(const ConnectionSettings& settings) {
    if (!SqlDialect::forDriver(settings.driver).storesInFile())
        return {};
    const QString name = databaseDisplayName(settings);
    struct stat st = {};
    // stat follows symbolic links, so a link to a regular file also passes the next test.
    if (::stat(QFile::encodeName(settings.database).constData(), &st) != 0)
        return QStringLiteral("no existe el archivo %1; %2").arg(settings.database, initHint(name));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 no es un archivo de base de datos sino %2")
            .arg(settings.database, S_ISDIR(st.st_mode) ? QStringLiteral("una carpeta")
                                                        : QStringLiteral("un archivo especial"));

    // Gives each check a connection name of its own; Qt replaces an existing connection when a
    // name is added again.
    static int checks = 0;
    const QString connection = QStringLiteral("varnel-check-%1").arg(++checks);
    // Declared before db and probe so that it runs after both are destroyed. Qt expects no
    // database or query object to be using a connection when it is removed.
    const auto close = qScopeGuard([&] { closeSqlConnection(connection); });
    const SqlDialect& dialect = SqlDialect::forDriver(settings.driver);
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.qtDriver(), connection);
    db.setDatabaseName(settings.database);
    // Connect options take effect only if set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;") +
                         dialect.traits().connectOptions);
    QSqlQuery probe(db);
    // SQLite does not read the file's header on opening, so a file of another kind can open
    // without error; the query forces the read. The message takes its reason from db when opening
    // failed, and from the probe otherwise.
    if (!db.open() || !probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
        return QStringLiteral("%1 no es una base de datos SQLite (%2); %3")
            .arg(settings.database,
                 (db.isOpen() ? probe.lastError() : db.lastError()).text().trimmed(),
                 initHint(name));
    probe.finish();
    // A schema query that throws Exception becomes one more reason in the returned text; other
    // exception types pass through.
    try {
        return payrollSchemaProblem(db, settings.driver, settings.database);
    } catch (const Exception& e) {
        return QStringLiteral("no se pudo leer %1: %2").arg(settings.database, e.message());
    }
}

} // namespace varnel
