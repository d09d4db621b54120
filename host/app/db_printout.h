#pragma once

#include "host/data/connection_settings.h"
#include "resources/database_setup.h"

#include <QString>

namespace varnel {

// What `varnel db init` wrote, on standard output: the tables dropped and created, and the
// demo company's and the grown school's rows.
void printDbSummary(const ConnectionSettings& settings, const DatabaseSetupResult& result,
                    bool replace);

// Why a database that holds the schema already was left alone.
QString schemaPresentMessage(const DatabaseSetupResult& result);

} // namespace varnel
