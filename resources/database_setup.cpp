/*
 * Installs the schema, optionally with the demo company and a larger school on top of it, or
 * reports that the schema is already there. Both entry points decide through the same check, so
 * the dry answer and the real run agree. The steps build on each other: drop, install, demo,
 * school, then commit.
 */
#include "database_setup.h"

#include "setup_steps.h"

namespace varnel {

namespace {

DatabaseSetupResult check(QSqlDatabase& db, const SqlDialect& dialect,
                          const DatabaseSetupOptions& options) {
    DatabaseSetupResult result;
    // With replace set, existing tables are no obstacle: the status keeps its default Done and the
    // counts stay 0.
    if (options.replace)
        return result;
    const QStringList existing = setup::existingTables(db, dialect);
    if (!existing.isEmpty()) {
        result.status = DatabaseSetupResult::Status::SchemaPresent;
        result.tablesFound = int(existing.size());
        result.schemaTables = int(setup::tables(dialect).size());
    }
    return result;
}

} // namespace

DatabaseSetupResult checkDatabaseSetup(QSqlDatabase& db, const QString& driver,
                                       const DatabaseSetupOptions& options) {
    return check(db, setup::dialectOf(driver), options);
}

DatabaseSetupResult setUpDatabase(QSqlDatabase& db, const QString& driver,
                                  const DatabaseSetupOptions& options,
                                  const SchoolLoadOptions& school) {
    const SqlDialect& dialect = setup::dialectOf(driver);
    setup::ScopedTransaction transaction(db, dialect.transactionalDdl());
    DatabaseSetupResult result = check(db, dialect, options);
    if (result.status != DatabaseSetupResult::Status::Done)
        return result;
    if (options.replace)
        result.tablesDropped = setup::drop(db, dialect);
    result.tablesCreated = setup::install(db, dialect);
    if (options.demo)
        result.demo = setup::writeDemoCompany(db, dialect, options.demoYear);
    if (options.demo && school.teachers > 0)
        result.school = loadSchool(db, dialect, options.demoYear, school);
    // A refusal or an exception leaves before this line, so only a run that finished its requested
    // steps is committed.
    transaction.commit();
    return result;
}

} // namespace varnel
