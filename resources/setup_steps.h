#pragma once

// Steps of the installer and the demo generator that run inside a caller's transaction, so
// that a rebuild (drop, create, demo) can be one unit of work.

#include "resources/demo/demo_company.h"

#include "host/data/sql_dialect.h"

#include <QSqlDatabase>
#include <QStringList>

namespace varnel::setup {

// The dialect of a system driver name; throws Exception for a name that is none of ours.
const SqlDialect& dialectOf(const QString& driver);

QStringList tables(const SqlDialect& dialect);
QStringList existingTables(QSqlDatabase& db, const SqlDialect& dialect);
int install(QSqlDatabase& db, const SqlDialect& dialect);
int drop(QSqlDatabase& db, const SqlDialect& dialect);
DemoSummary writeDemoCompany(QSqlDatabase& db, const SqlDialect& dialect, int year);

// Begins a transaction when asked to; rolls back on destruction unless committed.
class ScopedTransaction {
public:
    ScopedTransaction(QSqlDatabase& db, bool enabled);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;
    void commit();

private:
    QSqlDatabase& m_db;
    bool m_active;
};

} // namespace varnel::setup
