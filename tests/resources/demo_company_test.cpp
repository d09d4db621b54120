/*
 * Checks the demo company that createDemoCompany writes into a freshly installed schema. The
 * fixture installs the tables, fills them for one fixed year and keeps the returned summary, so
 * the parameterised tests start from a full database. They compare its rows with that summary,
 * with literal counts or with dates worked out again in the test. The tests about another year,
 * repeatability and a refused year build databases of their own. Dates read from the database pass
 * through the dialect before they are compared.
 */
#include "resources/demo/demo_company.h"

#include "resources/demo/colombian_holidays.h"
#include "resources/schema_installer.h"

#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"
#include "tests/resources/schema_fixture.h"

#include <QImage>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace varnel {
namespace {

using test::Backend;

// Some expectations below hold for this year only: 2 February 2026 is a Monday, and neither 2026
// nor 2027 is a leap year. Another year needs those literals worked out again.
constexpr int kYear = 2026;

class DemoCompanyTest : public test::SchemaDbTest {
protected:
    // Runs from the fixture's SetUp once m_db is open. The tables have to exist before the demo
    // rows go in, and the company is created just once, because a repeat on the same database
    // throws.
    void prepare() override {
        installSchema(m_db, ctx().driver());
        m_summary = createDemoCompany(m_db, ctx().driver(), kYear);
    }

    // The scalar is turned into an int, so a result that is not a number reads as 0.
    int count(const QString& sql) { return ctx().scalar(sql).toInt(); }

    // The raw value's form depends on the driver, so the dialect reads it first. Only the day is
    // kept, which lets the tests compare dates without a time of day.
    QDate toDate(const QVariant& value) {
        return toQDate(SqlDialect::forDriver(ctx().driver()).readDateTime(value));
    }

    // What createDemoCompany reported about its own rows. It is set once in prepare() and serves
    // as the expected side of many counts below.
    DemoSummary m_summary;
};

// Runs a table of counting queries, one for each situation, and then looks at two situations that
// depend on dates. Those two are counted in C++ because their values must first be read through
// the dialect.
TEST_P(DemoCompanyTest, HoldsTheSituationsTheProcessMustMeet) {
    struct Case {
        const char* name;
        const char* sql;
        int expected; // -1: at least one
    };
    // An exact count fails when the demo data gains a second instance as well as when it loses the
    // only one, so a new demo row of a listed kind needs its number raised here. The case that
    // expects 0 works the other way round: its query counts the rows that break a rule.
    const Case cases[] = {
        {"inactive contract", "SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'I'", 1},
        {"retired contract", "SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'R'", 1},
        {"teacher whose category has no value",
         "SELECT COUNT(*) FROM NM_DHODO H WHERE H.COD_EMPR = 1 AND NOT EXISTS (SELECT 1 FROM "
         "NM_DCADO C "
         "WHERE C.COD_EMPR = H.COD_EMPR AND C.COD_CADO = H.COD_CADO)",
         1},
        {"Saturday line in a Monday-to-Friday calendar",
         "SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C, NM_GPROT G WHERE D.DIA_SEMA = '6' AND "
         "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND "
         "G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO AND G.CAL_NORM = 1",
         -1},
        {"Saturday line in a calendar that works on Saturdays",
         "SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C, NM_GPROT G WHERE D.DIA_SEMA = '6' AND "
         "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND "
         "G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO AND G.CAL_NORM = 2",
         -1},
        {"two lines of one subject, concept and cost centre",
         "SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_DDHOD GROUP BY COD_EMPL, NRO_CONT, "
         "COD_ASIG, COD_COGN, "
         "COD_CCOS HAVING COUNT(*) >= 2) X",
         -1},
        {"one subject under two cost centres",
         "SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_DDHOD GROUP BY COD_EMPL, NRO_CONT, "
         "COD_ASIG, COD_COGN "
         "HAVING COUNT(DISTINCT COD_CCOS) >= 2) X",
         -1},
        {"line paid at 50 % of 5 hours",
         "SELECT COUNT(*) FROM NM_DDHOD WHERE POR_CENT = 50 AND "
         "INT_DIUR = 5",
         1},
        {"line at a fractional percentage", "SELECT COUNT(*) FROM NM_DDHOD WHERE POR_CENT = 37.5",
         1},
        {"line at 0 %", "SELECT COUNT(*) FROM NM_DDHOD WHERE POR_CENT = 0", 1},
        {"line without intensities",
         "SELECT COUNT(*) FROM NM_DDHOD WHERE INT_DIUR IS NULL AND INT_NOCT IS NULL", 1},
        {"line with one intensity null beside a set one",
         "SELECT COUNT(*) FROM NM_DDHOD WHERE INT_DIUR IS NULL AND INT_NOCT = 2", 1},
        {"Sunday line", "SELECT COUNT(*) FROM NM_DDHOD WHERE DIA_SEMA = '7'", 1},
        {"weekday code that is none", "SELECT COUNT(*) FROM NM_DDHOD WHERE DIA_SEMA = '8'", 1},
        {"line wholly before its contract",
         "SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C WHERE C.COD_EMPR = D.COD_EMPR AND "
         "C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND D.FEC_FINA < C.FEC_INGR",
         1},
        {"earlier novelties of a teacher's concept",
         "SELECT COUNT(*) FROM NM_NOVED WHERE sec_conc = 3 AND obs_erva LIKE 'Docentes - %'", 1},
        {"another process's novelty whose observation holds a subject code",
         "SELECT COUNT(*) FROM NM_NOVED WHERE obs_erva = 'AJUSTE MAT06 RETROACTIVO'", 10},
        {"subsidy novelty no longer pending",
         "SELECT COUNT(*) FROM NM_NOVED WHERE cod_conc = 40 AND est_nove <> 'D'", 10},
        {"second company without payroll parameters",
         "SELECT COUNT(*) FROM NM_DHODO H WHERE H.COD_EMPR = 2 AND NOT EXISTS (SELECT 1 FROM "
         "NM_PARCO P WHERE P.COD_EMPR = 2)",
         1},
        {"teacher without employee row",
         "SELECT COUNT(DISTINCT H.COD_EMPL) FROM NM_DHODO H WHERE NOT EXISTS (SELECT 1 FROM "
         "BI_EMPLE E "
         "WHERE E.cod_empr = H.COD_EMPR AND E.cod_empl = H.COD_EMPL)",
         1},
        {"teacher with two contracts",
         "SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_DHODO GROUP BY COD_EMPL HAVING COUNT(*) = "
         "2) X",
         1},
        {"assignment with a timetable of more than 8 or no lines",
         "SELECT COUNT(*) FROM NM_DHODO H WHERE (SELECT COUNT(*) FROM NM_DDHOD D WHERE D.COD_EMPR "
         "= H.COD_EMPR "
         "AND D.COD_EMPL = H.COD_EMPL AND D.NRO_CONT = H.NRO_CONT) NOT BETWEEN 1 AND 11",
         0},
        {"line the process would not read", "SELECT COUNT(*) FROM NM_DDHOD WHERE COD_FRAN <> 'A'",
         1},
        {"assignment whose contract and group the process cannot find",
         "SELECT COUNT(*) FROM NM_DHODO H WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR C, NM_GPROT G "
         "WHERE "
         "C.COD_EMPR = G.COD_EMPR AND C.COD_GPRO = G.COD_GPRO AND C.COD_EMPR = H.COD_EMPR AND "
         "C.COD_EMPL = H.COD_EMPL AND C.NRO_CONT = H.NRO_CONT)",
         1},
        {"transport subsidy concept",
         "SELECT COUNT(*) FROM NM_PARCO WHERE COD_EMPR = 1 AND COD_TRAN = 40", 1},
        {"program master row", "SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'VNmDphdn'", 1},
    };
    for (const Case& c : cases) {
        // Names the situation in a failure message. The checks in the loop do not stop the test,
        // so one run reports each situation that is not met.
        SCOPED_TRACE(c.name);
        const int n = count(QString::fromUtf8(c.sql));
        if (c.expected < 0)
            EXPECT_GE(n, 1);
        else
            EXPECT_EQ(n, c.expected);
    }

    // Situations about dates, read through the dialect.
    int midMonthStarts = 0;
    // A contract that starts on the first of a month adds 0 and one that starts on any other day
    // adds 1, so the sum is the number of mid-month starts.
    for (const QVariantList& row :
         rows(QStringLiteral("SELECT FEC_INGR FROM NM_CONTR WHERE COD_EMPR = 1")))
        midMonthStarts += toDate(row[0]).day() != 1 ? 1 : 0;
    EXPECT_EQ(midMonthStarts, 1);
    int endsBeforeTheYear = 0;
    // Only an end before 30 November of the demo year adds 1; an end on that very day adds
    // nothing.
    for (const QVariantList& row :
         rows(QStringLiteral("SELECT FEC_VENC FROM NM_DHODO WHERE COD_EMPR = 1")))
        endsBeforeTheYear += toDate(row[0]) < QDate(kYear, 11, 30) ? 1 : 0;
    EXPECT_EQ(endsBeforeTheYear, 1);
}

// Runs 6 queries for each of the 10 months from February to November, 60 checks for each backend.
TEST_P(DemoCompanyTest, LineSituationsHoldInEveryMonthOfTheSchoolYear) {
    // A run may be for any month of the school year; each situation must be met in each.
    // Regression: the Saturday lines began in July and the 50 % line ended in June.
    struct Case {
        const char* name;
        const char* sql; // %1: the condition that the line overlaps the month
    };
    // The marker always follows a WHERE condition, because the text put there begins with AND. In
    // the two grouped queries it stands before GROUP BY, so the lines that form a pair must all
    // touch the same month; two lines that never share a month do not count as a pair.
    const Case cases[] = {
        {"Saturday line in a Monday-to-Friday calendar",
         "SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C, NM_GPROT G WHERE D.DIA_SEMA = '6' AND "
         "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND "
         "G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO AND G.CAL_NORM = 1%1"},
        {"Saturday line in a calendar that works on Saturdays",
         "SELECT COUNT(*) FROM NM_DDHOD D, NM_CONTR C, NM_GPROT G WHERE D.DIA_SEMA = '6' AND "
         "C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT AND "
         "G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO AND G.CAL_NORM = 2%1"},
        {"line paid at 50 %", "SELECT COUNT(*) FROM NM_DDHOD D WHERE D.POR_CENT = 50%1"},
        {"line without intensities",
         "SELECT COUNT(*) FROM NM_DDHOD D WHERE D.INT_DIUR IS NULL AND D.INT_NOCT IS NULL%1"},
        {"two lines of one subject, concept and cost centre",
         "SELECT COUNT(*) FROM (SELECT D.COD_EMPL FROM NM_DDHOD D WHERE D.COD_FRAN = 'A'%1 "
         "GROUP BY D.COD_EMPL, D.NRO_CONT, D.COD_ASIG, D.COD_COGN, D.COD_CCOS "
         "HAVING COUNT(*) >= 2) X"},
        {"one subject under two cost centres",
         "SELECT COUNT(*) FROM (SELECT D.COD_EMPL FROM NM_DDHOD D WHERE D.COD_FRAN = 'A'%1 "
         "GROUP BY D.COD_EMPL, D.NRO_CONT, D.COD_ASIG, D.COD_COGN "
         "HAVING COUNT(DISTINCT D.COD_CCOS) >= 2) X"},
    };
    const SqlDialect& dialect = SqlDialect::forDriver(ctx().driver());
    // Two ranges overlap when each one starts no later than the other ends. A line from 15 March
    // to 10 April counts for March, since 15 March <= 31 March and 10 April >= 1 March, and for
    // April in the same way.
    const QString overlaps = QStringLiteral(" AND D.FEC_INIC <= ? AND D.FEC_FINA >= ?");
    for (int month = 2; month <= 11; ++month) {
        const QDate first(kYear, month, 1);
        // One month on and one day back gives the last day whatever the month's length: 1 February
        // 2026 becomes 1 March and then 28 February.
        const QDate last = first.addMonths(1).addDays(-1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(month);
            // The values are bound in the order of the question marks, the month's last day first.
            // Swapped, the condition would keep only lines that cover the whole month.
            const auto counted = rows(
                QString::fromUtf8(c.sql).arg(overlaps),
                {dialect.bindDateTime(fromQDate(last)), dialect.bindDateTime(fromQDate(first))});
            // Stops the test here if no row came back, because the next check reads the first one.
            ASSERT_EQ(counted.size(), 1);
            EXPECT_GE(counted[0][0].toInt(), 1);
        }
    }
}

// Sets each number of the summary against a count taken from the database, so neither can drift
// from the other. Most tables are counted for company 1 and the second company is counted apart.
TEST_P(DemoCompanyTest, SummaryCountsWhatWasWritten) {
    EXPECT_EQ(m_summary.teachers, 40);
    EXPECT_EQ(
        m_summary.teachers,
        count(QStringLiteral("SELECT COUNT(DISTINCT COD_EMPL) FROM NM_DHODO WHERE COD_EMPR = 1")));
    EXPECT_EQ(m_summary.withoutContract, 1);
    // The expected numbers are brought to company 1 first. One assignment has no contract row, so
    // NM_CONTR must hold one row fewer than NM_DHODO, and the second company's lines are taken off
    // the total of timetable lines.
    const std::pair<const char*, int> tables[] = {
        {"NM_DHODO", m_summary.contracts},
        {"NM_CONTR", m_summary.contracts - m_summary.withoutContract},
        {"BI_EMPLE", m_summary.employees},
        {"NM_DDHOD", m_summary.timetableLines - m_summary.secondCompanyLines},
        {"NM_DCADO", m_summary.categories},
        {"NM_GPROT", m_summary.processGroups},
        {"GN_CALEN", m_summary.calendarDays},
        {"NM_SEMHN", m_summary.payrollWeeks},
        {"NM_PERIO", m_summary.payrollPeriods},
        {"NM_NOVED", m_summary.novelties},
    };
    // A table name cannot be bound as a value, so it is joined into the query text from the
    // literals above.
    for (const auto& [table, expected] : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                        QStringLiteral(" WHERE COD_EMPR = 1")),
                  expected);
    }
    // Countries and divisions are counted over the whole table, without a company condition.
    for (const auto& [table, expected] :
         {std::pair{"GN_PAISE", m_summary.countries}, std::pair{"GN_DIVIP", m_summary.divisions}}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), expected);
    }
    EXPECT_EQ(m_summary.secondCompanyTeachers,
              count(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO WHERE COD_EMPR = 2")));
    EXPECT_EQ(m_summary.secondCompanyLines,
              count(QStringLiteral("SELECT COUNT(*) FROM NM_DDHOD WHERE COD_EMPR = 2")));
    // Two calendars, each with every day of 2026 and 2027: 2 * 730 = 1460 rows. A pair of years
    // with a leap year in it would give 2 more.
    EXPECT_EQ(m_summary.calendarDays, 2 * (365 + 365));
    // Twelve months for each of the two years.
    EXPECT_EQ(m_summary.payrollPeriods, 24);
}

// Works out the working days again from the weekday rule and the holiday list, then compares them
// with the days marked 'S'. Comparing whole sets catches a missing day as well as one too many.
TEST_P(DemoCompanyTest, CalendarsWorkOnTheirWeekdaysExceptHolidays) {
    // Being a set, it holds a date once even if two holidays fall on it, and the summary has to
    // count in the same way.
    QSet<QDate> holidays;
    for (const int y : {kYear, kYear + 1})
        for (const QDate& d : colombianHolidays(y))
            holidays.insert(d);
    EXPECT_EQ(m_summary.holidays, holidays.size());

    // Qt numbers the weekdays from Monday as 1, so calendar 1 works up to Friday and calendar 2 up
    // to Saturday. Saturday 3 January 2026 is therefore expected in the second one only.
    for (const auto& [type, initials, lastWeekday] :
         {std::tuple{1, "HC", 5}, std::tuple{2, "SB", 6}}) {
        SCOPED_TRACE(initials);
        QSet<QDate> expected;
        // The condition looks at the year, so the loop takes in 31 December 2027 and ends at 1
        // January 2028.
        for (QDate d(kYear, 1, 1); d.year() <= kYear + 1; d = d.addDays(1))
            if (d.dayOfWeek() <= lastWeekday && !holidays.contains(d))
                expected.insert(d);
        QSet<QDate> working;
        for (const QVariantList& row :
             rows(QStringLiteral(
                      "SELECT FEC_CALE FROM GN_CALEN WHERE COD_EMPR = 1 AND COD_TIPC = ? AND "
                      "INI_TIPC = ? AND IND_LABO = 'S'"),
                  {type, QString::fromLatin1(initials)}))
            working.insert(toDate(row[0]));
        EXPECT_EQ(working, expected);
    }
}

// Reads the weeks in order of their start, which the comparison of each week with the one before
// it depends on.
TEST_P(DemoCompanyTest, PayrollWeeksFollowEachOtherMondayToSunday) {
    const auto weeks = rows(QStringLiteral("SELECT ANO_PERI, MES_PERI, FEC_INIC, FEC_FINA FROM "
                                           "NM_SEMHN WHERE COD_EMPR = 1 ORDER BY FEC_INIC"));
    ASSERT_FALSE(weeks.isEmpty());
    // The key is the year times 100 plus the month, 202602 for February 2026, which keeps the same
    // month of two years apart.
    QMap<int, int> perMonth;
    // Stays invalid until the first week has been read, since that one has no earlier week to
    // follow.
    QDate previousEnd;
    for (const QVariantList& week : weeks) {
        const QDate start = toDate(week[2]);
        const QDate end = toDate(week[3]);
        SCOPED_TRACE(start.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(start.dayOfWeek(), 1);
        EXPECT_EQ(end, start.addDays(6));
        // A week belongs to the month in which its Monday falls, even if it ends in the next one:
        // the week from 30 March to 5 April 2026 counts for March.
        EXPECT_EQ(week[0].toInt() * 100 + week[1].toInt(), start.year() * 100 + start.month());
        if (previousEnd.isValid()) {
            EXPECT_EQ(start, previousEnd.addDays(1));
        }
        previousEnd = end;
        ++perMonth[start.year() * 100 + start.month()];
    }
    // Every month of both years must have weeks. A month has 28 to 31 days and so holds four or
    // five Mondays, which gives the range checked next.
    EXPECT_EQ(perMonth.size(), 24);
    for (const int n : perMonth)
        EXPECT_TRUE(n == 4 || n == 5) << n;

    // The process's own summary of a month: February 2026 starts four weeks, 2 to 23 February.
    const auto february =
        rows(QStringLiteral("SELECT COUNT (COD_EMPR) AS SEM_PERI, MIN (FEC_INIC) AS FEC_INIC, MAX "
                            "(FEC_FINA) AS FEC_FINA FROM NM_SEMHN "
                            "WHERE (COD_EMPR = ?) AND (ANO_PERI = ?) AND (MES_PERI = ?)"),
             {1, kYear, 2});
    ASSERT_EQ(february.size(), 1);
    // The Mondays are 2, 9, 16 and 23 February. The 1st is a Sunday and belongs to the week of 26
    // January, while the last week runs into March, so the month's latest end is 1 March.
    EXPECT_EQ(february[0][0].toInt(), 4);
    EXPECT_EQ(toDate(february[0][1]), QDate(kYear, 2, 2));
    EXPECT_EQ(toDate(february[0][2]), QDate(kYear, 3, 1));
}

// Once sorted by start, row i must be the i-th month counted from January of the demo year, with
// no gap and no overlap.
TEST_P(DemoCompanyTest, PayrollPeriodsAreTheMonths) {
    const auto periods = rows(QStringLiteral("SELECT FEC_DESD, FEC_HAST FROM NM_PERIO WHERE "
                                             "COD_EMPR = 1 AND COD_PARE = 1 ORDER BY FEC_DESD"));
    ASSERT_EQ(periods.size(), 24);
    for (int i = 0; i < periods.size(); ++i) {
        // addMonths carries over the year's end: i = 13 gives 1 February 2027, and that period
        // must end on 28 February.
        const QDate first = QDate(kYear, 1, 1).addMonths(i);
        EXPECT_EQ(toDate(periods[i][0]), first);
        EXPECT_EQ(toDate(periods[i][1]), first.addMonths(1).addDays(-1));
    }
}

TEST_P(DemoCompanyTest, CompanyRowCarriesAPictureForTheReport) {
    const auto company = rows(
        QStringLiteral("SELECT NOM_EMPR, NIT_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = 1"));
    ASSERT_EQ(company.size(), 1);
    EXPECT_EQ(company[0][0].toString(), m_summary.companyName);
    EXPECT_FALSE(company[0][1].toString().isEmpty());
    // Decodes the bytes instead of only looking for some, as fromData gives a null image when it
    // cannot read the format.
    EXPECT_FALSE(QImage::fromData(company[0][2].toByteArray()).isNull());
}

// The fixture has already created the company, so this call is the second one. Equal counts before
// and after show that the failed call left no timetable lines or calendar days behind.
TEST_P(DemoCompanyTest, ASecondDemoFailsAndWritesNothing) {
    const int lines = count(QStringLiteral("SELECT COUNT(*) FROM NM_DDHOD"));
    EXPECT_THROW(createDemoCompany(m_db, ctx().driver(), kYear), DatabaseError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_DDHOD")), lines);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_CALEN")), m_summary.calendarDays);
}

// Fills a second database for 2031 beside the fixture's own, so a date tied to 2026 would show at
// one end of the ranges read below.
TEST_P(DemoCompanyTest, TheYearDecidesEveryDate) {
    test::DbContext other(backend());
    QSqlDatabase db = other.db();
    installSchema(db, other.driver());
    createDemoCompany(db, other.driver(), 2031);
    // rows() and count() read the fixture's database, so the second one gets a query of its own.
    // The SQL must give two dates, the earliest and the latest. toDate() still fits because both
    // databases are of the same backend.
    const auto range = [&](const char* sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.next());
        return std::pair{toDate(q.value(0)), toDate(q.value(1))};
    };
    EXPECT_EQ(range("SELECT MIN(FEC_CALE), MAX(FEC_CALE) FROM GN_CALEN"),
              std::pair(QDate(2031, 1, 1), QDate(2032, 12, 31)));
    // The calendar runs on into the next year, but the timetable lines must begin and end within
    // the demo year.
    const auto [from, to] = range("SELECT MIN(FEC_INIC), MAX(FEC_FINA) FROM NM_DDHOD");
    EXPECT_EQ(from.year(), 2031);
    EXPECT_EQ(to.year(), 2031);
}

// Two separate databases filled for the same year must agree cell by cell, so nothing in these
// tables may depend on the clock or on chance.
TEST(DemoCompany, TheSameYearGivesTheSameRows) {
    const auto dump = [](test::DbContext& context) {
        QSqlDatabase db = context.db();
        installSchema(db, context.driver());
        createDemoCompany(db, context.driver(), kYear);
        QStringList out;
        // Whole rows are read, so a column added to one of these tables is compared without a
        // change here.
        for (const char* table : {"BI_EMPLE", "NM_DHODO", "NM_CONTR", "NM_DDHOD", "GN_EMPRE"}) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(table)));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.append(q.value(i).toString());
                out.append(row.join(u'|'));
            }
        }
        return out;
    };
    test::DbContext first(Backend::Sqlite);
    test::DbContext second(Backend::Sqlite);
    EXPECT_EQ(dump(first), dump(second));
}

// The refusal must also leave no rows: the country table is still empty after the exception.
TEST(DemoCompany, RefusesAYearTheCalendarRulesDoNotCover) {
    test::DbContext context(Backend::Sqlite);
    QSqlDatabase db = context.db();
    installSchema(db, context.driver());
    EXPECT_THROW(createDemoCompany(db, context.driver(), 1900), Exception);
    EXPECT_EQ(context.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")).toInt(), 0);
}

// The TEST_P tests receive their backend from here; the plain TEST ones name SQLite themselves.
VARNEL_INSTANTIATE_DB_TEST(DemoCompanyTest);

} // namespace
} // namespace varnel
