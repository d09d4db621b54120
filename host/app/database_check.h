#pragma once

#include "host/data/connection_settings.h"

#include <QSqlDatabase>
#include <QString>

namespace varnel {

// Why an SQLite login database is no payroll database, asked before anything opens it for
// writing: no file at the path (nothing is created there; a new database is made with
// `varnel db init`), something other than a regular file, a file that is no SQLite database,
// or one without every table of the payroll schema. The file is opened read-only, so that a
// file of another program is left byte for byte as it was. Empty when it is ours, and for the
// databases on a server (checkPayrollSchema asks those on the login's own connection).
QString sqliteDatabaseProblem(const ConnectionSettings& settings);

// Why the database on an open connection holds no payroll schema (none, or only part of its
// tables); empty when every table is there. `name` is the database as the message shows it.
QString payrollSchemaProblem(QSqlDatabase& db, const QString& driver, const QString& name);

} // namespace varnel
