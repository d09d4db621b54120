#pragma once

#include "connection_settings.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace varnel {

// Opens a named Qt SQL connection for the settings and returns it open.
// SQLITE: the file is created when absent; WAL journal, foreign keys on, and the functions
// CHR(n) and an UPPER that folds every letter (not only ASCII) are registered.
// PG: QPSQL, server "host[:port]". MSSQL/ORA: QODBC with a connection string built from the
// settings. Throws DatabaseError with the driver's text (the password never appears in it).
// An existing connection of the same name is closed and replaced.
QSqlDatabase openSqlConnection(const ConnectionSettings& settings, const QString& connectionName);

// The SQLite handle under an open connection; null for other drivers.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Closes and removes the named connection; a name that is not open is ignored.
void closeSqlConnection(const QString& connectionName);

} // namespace varnel
