#pragma once

#include <QSqlDatabase>
#include <QString>

namespace varnel {

// The demo school's company code and the calendars, concepts and groups it is built with.
constexpr int kDemoCompany = 1;
constexpr int kDemoDayConcept = 10;       // hour lessons of the day shift
constexpr int kDemoNightConcept = 11;     // hour lessons of the night shift
constexpr int kDemoSaturdayConcept = 12;  // hour lessons of the Saturday programme
constexpr int kDemoTransportConcept = 40; // NM_PARCO.COD_TRAN
constexpr int kDemoWeekdayCalendar = 1;   // GN_CALEN type "HC": Monday to Friday
constexpr int kDemoSaturdayCalendar = 2;  // GN_CALEN type "SB": Monday to Saturday
constexpr int kDemoSecondCompany = 2;     // one teacher, no payroll parameters (NM_PARCO)

// Rows of one school company's own set-up: its calendars, weeks, periods and categories.
struct SchoolCompanySummary {
    int categories = 0;     // NM_DCADO
    int processGroups = 0;  // NM_GPROT
    int calendarDays = 0;   // GN_CALEN rows, both calendars
    int holidays = 0;       // public holidays of the two years
    int payrollWeeks = 0;   // NM_SEMHN
    int payrollPeriods = 0; // NM_PERIO
};

// Rows written by createDemoCompany; the set-up's are of the demo company.
struct DemoSummary : SchoolCompanySummary {
    int company = kDemoCompany;
    QString companyName;
    int year = 0;
    int teachers = 0;        // distinct employees with an assignment
    int contracts = 0;       // NM_DHODO rows (assignments)
    int withoutContract = 0; // assignments whose NM_CONTR row is missing
    int employees = 0;       // BI_EMPLE rows (one teacher has none)
    int timetableLines = 0;  // NM_DDHOD, the second company's included
    int countries = 0;       // GN_PAISE
    int divisions = 0;       // GN_DIVIP
    int novelties = 0;       // NM_NOVED rows of other processes and of earlier months
    // The second company: its name, teachers and timetable lines (it has no calendar, weeks,
    // periods or payroll parameters of its own).
    QString secondCompanyName;
    int secondCompanyTeachers = 0;
    int secondCompanyLines = 0;
};

// Writes a school with about 40 hourly teachers (company 1; the counts above are of it) and a
// second company with one teacher for the school year February to November of
// `year`, with calendars, payroll weeks and periods for `year` and the next. The same year
// always gives the same rows. One transaction (all or nothing); throws DatabaseError, e.g.
// when the company's rows are there already, and Exception for a year outside 1984..9998.
DemoSummary createDemoCompany(QSqlDatabase& db, const QString& driver, int year);

} // namespace varnel
