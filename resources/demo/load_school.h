#pragma once

#include "resources/demo/demo_company.h"

#include "host/data/sql_dialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <QVariantMap>

namespace varnel {

// The largest school the loader writes: contract numbers hold five digits of the teacher.
constexpr int kSchoolMaxTeachers = 99999;
constexpr int kSchoolMaxHistoryMonths = 120;
// The schools of a load over several companies: the demo company, then 101, 102, ...
constexpr int kSchoolMaxCompanies = 99;
constexpr int kSchoolFirstFurtherCompany = 101;
constexpr int kSchoolMinTeachers = 40; // of every company: the demo's own

struct SchoolLoadOptions {
    int teachers = 0;      // teachers in all, the demo company's own 40 included
    int historyMonths = 0; // months of earlier novelties, counted back from October
    int companies = 1;     // schools the teachers are spread over
};

struct SchoolLoadSummary {
    int teachers = 0;       // teachers added to the demo's own
    int contracts = 0;      // NM_DHODO rows added
    int timetableLines = 0; // NM_DDHOD rows added
    int historyMonths = 0;
    int novelties = 0; // NM_NOVED rows added: earlier months and other processes
    struct School {
        int company = 0;
        int teachers = 0; // the demo company's own included
    };
    QList<School> schools; // in code order, the demo company first
};

// The company codes of a load over `companies` schools: the demo company, then 101, 102, ...
QList<int> schoolCompanies(int companies);

// Runs a statement with ":NAME" parameters, each occurrence bound from `values`; answers the
// rows it changed. Throws DatabaseError with `context` before the database's text.
int execWithValues(QSqlDatabase& db, const QString& text, const QVariantMap& values,
                   const QString& context);

// The process date the loaded school is meant to be run on: 28 November, in the school year's
// last month. Other processes' novelties of that month are dated on it.
QDate schoolProcessDate(int year);

// Grows the demo company, already written for `year`, to `options.teachers` teachers of its
// shape: about ten timetable lines each and the demo's mix of shifts, weekdays, holidays,
// mid-month contracts, categories, percentages and cost centres. With history, every added
// teacher gets the novelties of that many months before November (this process's, paid, and
// other processes'), and some teachers another process's novelty in November. Teacher i is
// the same whatever the total. Over several companies, the teachers are spread evenly in
// order (the demo company's first, its own 40 among them), and every further company is a
// school of the demo's shape with its own calendars, weeks, periods, categories and transport
// concept. Runs in the caller's transaction, with reused batched inserts; throws Exception for
// counts out of range (at least kSchoolMinTeachers a company) and DatabaseError from the
// database.
SchoolLoadSummary loadSchool(QSqlDatabase& db, const SqlDialect& dialect, int year,
                             const SchoolLoadOptions& options);

} // namespace varnel
