#pragma once

#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace varnel::bench {

// What the month's run is asked: the inputs of the process window.
struct ReferenceInputs {
    int company = 1;
    TDateTime processDate = 0;
    int weeks = 4;
    bool validateWeeks = true;
    bool subsidy = true;
    QString user;
};

// One statement of the reference, with a name for its plan and its timing.
struct ReferenceStatement {
    QString name;
    QString sql; // ":NAME" parameters, the dialect's words in place
};

// The month's run over every teacher of the company as a few set-based statements in one
// transaction: the same deletions of earlier pending novelties, the same hour novelties (one
// per subject, concept and cost centre, numbered on from each key's highest number in the
// order of their first timetable line), the same subsidy novelties, written anew or replacing
// the quantity of one that stays, and nothing written for inactive contracts or assignments
// that ended before the month. Errors that the run would log (a weekday that is no number, a
// key out of sequence numbers) are not foreseen: the inputs must have none. Throws Exception for
// a dialect that has no form of one of the expressions it uses (SQL Server and Oracle today).
QList<ReferenceStatement> referenceStatements(const SqlDialect& dialect);

struct ReferenceResult {
    int deleted = 0;    // earlier novelties removed
    int updated = 0;    // subsidy novelties whose quantity was replaced
    int inserted = 0;   // novelties written
    double seconds = 0; // the statements themselves, without what `before` does
    QList<std::pair<QString, double>> steps; // each statement's name and seconds
};

// Runs the statements in the caller's transaction; `before`, when given, is called with each
// statement before it runs (the bench prints its plan there, once the temporary tables it
// reads exist). Throws DatabaseError.
ReferenceResult runReference(QSqlDatabase& db, const SqlDialect& dialect,
                             const ReferenceInputs& inputs,
                             const std::function<void(const ReferenceStatement&)>& before = {});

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
