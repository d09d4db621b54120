#pragma once

#include "resources/demo/demo_company.h"
#include "resources/demo/load_school.h"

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
    enum class Status {
        Done,
        SchemaPresent, // schema tables were there and `replace` was not set; nothing changed
    };
    Status status = Status::Done;
    int tablesFound = 0;  // SchemaPresent: how many of the schema's tables were there
    int schemaTables = 0; // SchemaPresent: how many tables the schema has
    int tablesDropped = 0;
    int tablesCreated = 0;
    std::optional<DemoSummary> demo;
    std::optional<SchoolLoadSummary> school;
};

// Creates the schema (and the demo company) as one unit of work where the database rolls DDL
// back. When any schema table exists already and `replace` is not set it answers SchemaPresent
// and changes nothing. With `replace`, a site object that depends on the schema (a view, a
// foreign key, a function) makes it throw Exception naming the objects before anything is
// dropped. Other failures throw as installSchema and createDemoCompany do, leaving the
// database as it was (Oracle: as far as it got).
// With a teacher count in `school`, the demo grows to a school for load in the same unit.
DatabaseSetupResult setUpDatabase(QSqlDatabase& db, const QString& driver,
                                  const DatabaseSetupOptions& options,
                                  const SchoolLoadOptions& school = {});

// The refusal setUpDatabase would answer (SchemaPresent with its counts), or Done when it would
// go ahead. Only reads, so that a database it refuses is left exactly as it was.
DatabaseSetupResult checkDatabaseSetup(QSqlDatabase& db, const QString& driver,
                                       const DatabaseSetupOptions& options);

} // namespace varnel
