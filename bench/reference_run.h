#pragma once

#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace varnel::bench {

// The month's run with week validation and transport subsidy as one INSERT ... SELECT: every
// teacher of the company whose contract is active gets the hour novelties the process would
// write for the process date and its subsidy novelty, numbered on from each key's highest
// number. It writes what the run writes into a database that holds no novelty of this process
// for that date yet, which is what a reference for timing needs. SQLITE and PG only.
QString referenceStatement(const SqlDialect& dialect);

// Runs the statement; answers the rows written. Throws DatabaseError.
int runReference(QSqlDatabase& db, const SqlDialect& dialect, int company, TDateTime processDate,
                 const QString& user);

// The company's novelties paid from `from` on, as comparable text: key, quantity, value and
// observation, in key order; and each key's sequence numbers apart, since the run numbers lines
// that tie in its order as the database returns them.
struct NoveltyRows {
    QStringList rows;
    QStringList sequences;
    int total = 0; // every row of NM_NOVED
};
NoveltyRows readNovelties(QSqlDatabase& db, const SqlDialect& dialect, int company, TDateTime from);

// The first differences between two row lists in any order, at most `limit`, as "-" (only
// expected) and "+" (only actual) lines.
QStringList differences(QStringList expected, QStringList actual, int limit = 10);

} // namespace varnel::bench
