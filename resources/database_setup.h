#pragma once

#include "resources/demo/demo_company.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace varnel {

struct DatabaseSetupOptions {
    bool replace = false; // drop the schema's tables first when they are there
    bool demo = false;    // write the demo company after the schema
    int demoYear = 0;     // the demo's school year
};

struct DatabaseSetupResult {
    int tablesDropped = 0;
    int tablesCreated = 0;
    std::optional<DemoSummary> demo;
};

// Creates the schema (and the demo company) as one unit of work where the database rolls DDL
// back. When any schema table exists already and `replace` is not set it throws Exception of
// kind InvalidOperation and changes nothing; other failures throw as installSchema and
// createDemoCompany do, leaving the database as it was (Oracle: as far as it got).
DatabaseSetupResult setUpDatabase(QSqlDatabase& db, const QString& driver,
                                  const DatabaseSetupOptions& options);

} // namespace varnel
