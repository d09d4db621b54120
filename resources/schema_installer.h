#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace varnel {

// The driver is the system's name: SQLITE, PG, MSSQL or ORA. Any other name throws Exception.

// The tables of the schema, upper case, in the order the driver's script creates them.
QStringList schemaTables(const QString& driver);

// The schema's tables that exist in the database's current schema (other tables are ignored).
QStringList existingSchemaTables(QSqlDatabase& db, const QString& driver);

// Whether any table of the schema exists; a partial schema counts as present.
bool schemaPresent(QSqlDatabase& db, const QString& driver);

// Runs the driver's script, written from the declared schema, and returns the number of tables
// created. All or nothing where the database rolls DDL back (SQLite, PostgreSQL, SQL Server);
// throws DatabaseError naming the script line of the statement that failed.
int installSchema(QSqlDatabase& db, const QString& driver);

// Drops what the script creates, where it exists, and returns the number of tables dropped.
// Nothing else goes with it: on PostgreSQL an object of the site's that depends on the schema
// (a view, a foreign key, a function) makes it throw Exception naming it before any drop.
// Transactions as installSchema.
int dropSchema(QSqlDatabase& db, const QString& driver);

} // namespace varnel
