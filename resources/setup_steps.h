#pragma once

// Steps of the installer and the demo generator that run inside a caller's transaction, so
// that a rebuild (drop, create, demo) can be one unit of work.

#include "resources/demo/demo_company.h"
#include "resources/demo/school_rows.h"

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

// The stamp of every row the demo writes: user DEMO on 2 January of its year, 8:00, so that two
// demos of one year are identical.
RowStamp demoStamp(int year);

// A school company of the demo's shape for `year` and the next: its GN_EMPRE row with the
// logo, the transport concept (NM_PARCO), the categories, the two process groups and their
// calendars with the Colombian holidays, payroll weeks and periods.
SchoolCompanySummary writeSchoolCompany(SchoolRows& rows, int year, int code, const QString& name,
                                        const QString& taxId);

// The shifts of a school of the demo's shape, and an hourly teacher's assignment in one: the
// position after the shift, payroll type 1, academic period A.
enum class Shift { Day, Night, Saturday };
AssignmentRow hourlyAssignment(int company, double id, const QString& contract, Shift shift,
                               int costCentre, const QDate& ends, int category, int weeklyHours,
                               double salary, const QString& indicator);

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
