#include "database_setup.h"

#include "setup_steps.h"

#include "host/runtime/exception.h"

namespace varnel {

DatabaseSetupResult setUpDatabase(QSqlDatabase& db, const QString& driver,
                                  const DatabaseSetupOptions& options) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    setup::ScopedTransaction transaction(db, dialect.transactionalDdl());
    DatabaseSetupResult result;
    if (!options.replace) {
        const QStringList existing = setup::existingTables(db, dialect);
        if (!existing.isEmpty())
            throw Exception(
                QStringLiteral("The database already holds the payroll schema (%1 of its %2 "
                               "tables); nothing was changed")
                    .arg(existing.size())
                    .arg(setup::tables(dialect).size()),
                ErrorKind::InvalidOperation);
    } else {
        result.tablesDropped = setup::drop(db, dialect);
    }
    result.tablesCreated = setup::install(db, dialect);
    if (options.demo)
        result.demo = setup::writeDemoCompany(db, dialect, options.demoYear);
    transaction.commit();
    return result;
}

} // namespace varnel
