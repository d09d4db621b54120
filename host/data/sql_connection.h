#pragma once

#include "connection_settings.h"
#include "data_export.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace varnel {

// Opens a named Qt SQL connection for the settings and returns it open, with the dialect's
// session statements run. SQLITE: the file is created when absent; WAL journal, foreign keys
// on, LIKE case-sensitive, and the functions CHR(n) and an UPPER/LOWER that change every
// letter one by one (not only ASCII) are registered. PG: QPSQL, server "host[:port]".
// MSSQL/ORA: QODBC with odbcConnectionString. Throws DatabaseError with the driver's text
// (the password never appears in it). An existing connection of the same name is replaced.
VARNEL_DATA_EXPORT QSqlDatabase openSqlConnection(const ConnectionSettings& settings,
                                                  const QString& connectionName);

// The ODBC connection string for MSSQL/ORA settings: every value in braces (a "}" doubled),
// the certificate verified unless the settings trust it. A database that holds "DRIVER=" or
// "DSN=" is taken as the site's own string. Holds the password: never show or log it.
VARNEL_DATA_EXPORT QString odbcConnectionString(const ConnectionSettings& settings);

// The SQLite handle under an open connection; null for other drivers.
VARNEL_DATA_EXPORT sqlite3* sqliteHandle(const QSqlDatabase& db);

// Closes and removes the named connection; a name that is not open is ignored.
VARNEL_DATA_EXPORT void closeSqlConnection(const QString& connectionName);

} // namespace varnel
