// The explanation of a run is its trace: over generated schools, what it says each teacher's
// lines wrote is what the novelty table holds; and a small school per verdict reads as it
// should.

#include "tests/reliability/run_harness.h"
#include "tests/reliability/school_gen.h"

#include "engine/explanation.h"
#include "gnlibre/rounding.h"
#include "host/runtime/date_time.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace varnel::test {
namespace {

// Keeps a copy of each teacher's explanation, so the checks can read them after the run and its
// window are gone.
struct Collected : ExplanationSink {
    std::vector<TeacherExplanation> teachers;
    void teacher(const TeacherExplanation& t) override { teachers.push_back(t); }
};

// Brings the trace's dates to QDate, the type of the dates read from the novelty table, so both
// can sit in the same Key.
QDate dateOf(TDateTime day) {
    return toQDate(day);
}

// What the explanation says a teacher's novelties hold at the end: per key its totals after
// the last line that wrote it, and its sequence number.
using Key = std::tuple<double, QString, int, QDate, int, QString>; // employee, contract,
                                                                   // concept, paid, centre,
                                                                   // observation
struct Written {
    double quantity = 0;
    double value = 0;
    int sequence = 0; // 0: the explanation does not know it (a row that was there)
};

// Replays the written lines in their order. Several lines can share a key, and each overwrites the
// entry of the one before, so the last one's totals stand. Lines with another outcome wrote
// nothing and are passed over.
std::map<Key, Written> explainedRows(const std::vector<TeacherExplanation>& teachers) {
    std::map<Key, Written> out;
    for (const TeacherExplanation& t : teachers) {
        // Goes by index because sequenceOf takes the line's position among all the teacher's
        // lines, skipped ones included.
        for (size_t i = 0; i < t.lines.size(); ++i) {
            const LineTrace& l = t.lines[i];
            if (l.outcome != LineOutcome::NewNovelty && l.outcome != LineOutcome::Increased)
                continue;
            // The observation has to match the stored text exactly, as it is part of the key;
            // trimming drops the trailing space an empty subject would leave.
            const Key key{t.employee,
                          t.contract,
                          l.line.conceptCode,
                          dateOf(t.paymentDate),
                          l.line.costCentre,
                          (QStringLiteral("Docentes - Asignatura ") + l.line.subject).trimmed()};
            // An increased novelty starts from what it held before this line, a new one from zero.
            // With 8 hours there and 4 added the total is 12.
            const double before = l.outcome == LineOutcome::Increased ? l.oldQuantity : 0;
            const double valueBefore = l.outcome == LineOutcome::Increased ? l.oldValue : 0;
            // Assigned, not added: the old figures of an increase already include what earlier
            // lines put there, so summing would count them twice.
            out[key] = {before + l.quantity, valueBefore + l.value, t.sequenceOf(i)};
        }
        // The subsidy is keyed by the process date, where the lines use the payment date. A
        // replaced one gets sequence 0, which leaves its number out of the comparison.
        if (t.subsidy)
            out[Key{t.employee, t.contract, t.subsidy->conceptCode, dateOf(t.processDate),
                    t.subsidy->costCentre, QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE")}] =
                {t.subsidy->days, 0, t.subsidy->replaced ? 0 : t.subsidy->sequence};
    }
    return out;
}

// What a line's own figures must satisfy, as the steps compute them.
QString inconsistency(const TeacherExplanation& t, const LineTrace& l) {
    // Lines that ended this way are let through without a look at their figures.
    if (l.outcome == LineOutcome::OutsideContract || l.outcome == LineOutcome::Failed)
        return {};
    // Only a line with validated weeks has its hours checked against its days; for the others the
    // check starts at the rounding.
    if (l.validated) {
        int counted = 0;
        for (const TracedDay& d : l.days)
            counted += d.verdict == DayVerdict::Counted;
        if (counted != l.count)
            return QStringLiteral("%1 days marked counted, %2 counted").arg(counted).arg(l.count);
        // Both ends of the window belong to it, so a day equal to windowStart or windowEnd may not
        // carry this verdict either.
        for (const TracedDay& d : l.days)
            if (d.verdict == DayVerdict::OutsideWindow &&
                d.day >= t.windowStart && d.day <= t.windowEnd)
                return QStringLiteral("a day of the window marked outside it");
        // Without an intensity each counted day stands for one hour; otherwise 2 hours on 4
        // counted days must give 8.
        const double hours = l.noIntensity ? l.count : double(l.intensity * l.count);
        if (hours != l.hours)
            return QStringLiteral("hours %1 from %2 days").arg(l.hours).arg(l.count);
    }
    // Repeats the rounding with ties to the even number, so 2.5 gives 2. The comparison can be
    // exact because the same function gets the same input.
    const double rounded = double(GnRounding::RedondearValor(l.unrounded, 1, trMitadPar));
    if (rounded != l.quantity)
        return QStringLiteral("quantity %1 from %2").arg(l.quantity).arg(l.unrounded);
    // The value comes from the rounded quantity: 2.5 hours at 25 are worth 50, not 62.5.
    if (l.hourValue * l.quantity != l.value)
        return QStringLiteral("value %1 from %2 x %3").arg(l.value).arg(l.quantity).arg(
            l.hourValue);
    return {};
}

class ExplanationProperty : public SchoolDbTest {
protected:
    // Runs the school once with its second options while listening, then checks the explanation in
    // three steps: one entry per teacher, figures that agree with each other, and totals that are
    // found in the novelty table.
    void checkSchool(const School& school) {
        installSchool(ctx(), school);
        const std::vector<NoveltyRow> before = readNovelties(ctx());
        Collected heard;
        {
            InProcessRun window(ctx());
            window.explainTo(&heard);
            const RunOutcome out = window.run(school.processDate(), school.second);
            // Ending with errors is accepted, since a teacher who could not be paid must still be
            // explained.
            if (out.end != RunOutcome::End::Success && out.end != RunOutcome::End::WithErrors)
                RC_FAIL("the run did not end: " + out.messages.join(u'\n').toStdString());
        }
        // Every teacher once, a retried one too.
        std::set<std::pair<double, QString>> seen;
        for (const TeacherExplanation& t : heard.teachers)
            if (!seen.insert({t.employee, t.contract}).second)
                RC_FAIL("teacher " + std::to_string(t.employee) + " explained twice");
        // With duplicates already ruled out, equal counts mean that no teacher is missing, those
        // the run skipped included.
        RC_ASSERT(heard.teachers.size() == school.teachers.size());

        for (const TeacherExplanation& t : heard.teachers)
            for (const LineTrace& l : t.lines)
                if (const QString why = inconsistency(t, l); !why.isEmpty())
                    RC_FAIL(QStringLiteral("teacher %1, subject %2: %3")
                                .arg(t.employee)
                                .arg(l.line.subject, why)
                                .toStdString());

        std::set<qint64> old;
        for (const NoveltyRow& r : before)
            old.insert(r.id);
        // Rows that were there before may share a key (another state): the explained row is
        // one of them.
        std::map<Key, std::vector<Written>> rows;
        for (const NoveltyRow& r : readNovelties(ctx())) {
            // The remaining columns are read by position: 0 quantity, 1 sequence, 2 value, 10 cost
            // centre. A change to the order in which the harness joins them must be followed here.
            const QStringList rest = r.rest.split(u'|');
            rows[Key{r.employee, r.contract, r.conceptCode, r.paid, rest[10].toInt(),
                     r.observation}]
                .push_back({rest[0].toDouble(), rest[2].toDouble(), rest[1].toInt()});
        }
        // Goes from the explanation to the table, not back, because the table also holds rows that
        // no line of this run wrote.
        for (const auto& [key, said] : explainedRows(heard.teachers)) {
            const auto row = rows.find(key);
            const std::string name = QStringLiteral("%1 %2 concept %3 %4 '%5'")
                                         .arg(std::get<0>(key))
                                         .arg(std::get<1>(key))
                                         .arg(std::get<2>(key))
                                         .arg(std::get<3>(key).toString(Qt::ISODate),
                                              std::get<5>(key))
                                         .toStdString();
            if (row == rows.end())
                RC_FAIL("explained, not written: " + name);
            const bool found =
                std::any_of(row->second.begin(), row->second.end(), [&](const Written& w) {
                    // Quantity and value must be equal to the last bit; the sequence counts only
                    // where the explanation knows it.
                    return w.quantity == said.quantity && w.value == said.value &&
                           (said.sequence == 0 || w.sequence == said.sequence);
                });
            // The message shows the first row under the key, though any of them could have
            // matched.
            if (!found)
                RC_FAIL(name + ": written " + std::to_string(row->second[0].quantity) + " / " +
                        std::to_string(row->second[0].value) + " sequence " +
                        std::to_string(row->second[0].sequence) + ", explained " +
                        std::to_string(said.quantity) + " / " + std::to_string(said.value) +
                        " sequence " + std::to_string(said.sequence));
        }
    }
};

TEST_P(ExplanationProperty, TheExplanationIsTheRunsTrace) {
    checkGeneratedSchools("explanations on " + backendName(backend()).toStdString(),
                          backend() == Backend::Sqlite ? 300 : 60,
                          [this](const School& school) { checkSchool(school); });
}

VARNEL_INSTANTIATE_DB_TEST(ExplanationProperty);

// One teacher in April 2026, the weeks validated (Monday 30 March to Sunday 3 May) and the
// subsidy paid, a Monday line of 2 hours all month at 100 %; each case changes one thing.
School oneMondayLine() {
    School s;
    s.month = 4;
    s.processDay = 30;
    // Days are offsets from the first of the month, 0 being 1 April. The cases below count the
    // same way: holiday 12 is the 13th, hired 14 the 15th.
    s.weeksStart = -2; // Monday 30 March
    s.weekCount = 5;
    s.first = RunOptions{4, true, true};
    // The cases run with the second options, so these have to be filled in too.
    s.second = s.first;
    Teacher t;
    t.id = 2001;
    TimetableLine l;
    l.dayHours = 2;
    l.nightHours = 0;
    l.subject = QStringLiteral("MAT06");
    // Reaches well past the weeks on both sides, so the line's own dates exclude no Monday until a
    // case narrows them.
    l.from = -60;
    l.to = 200;
    l.weekday = QStringLiteral("1");
    t.lines.push_back(l);
    s.teachers.push_back(t);
    return s;
}

class ExplanationCases : public SchoolDbTest {};

// Each case changes a fresh school, installs it, runs it and compares the single teacher's trace
// with the expected letters, outcome and figures.
TEST_P(ExplanationCases, OnePerVerdict) {
    struct Case {
        const char* name;
        void (*change)(School&);
        // The Mondays 30/3, 6/4, 13/4, 20/4 and 27/4 as verdict letters; empty for none.
        const char* days;
        TeacherExplanation::Skip skip;
        LineOutcome outcome;
        double unrounded;
        double quantity;
    };
    using Skip = TeacherExplanation::Skip;
    // Unrounded is counted Mondays times hours times percentage: the holiday leaves 4 Mondays of 2
    // hours, so 8. In the cases that skip the teacher the outcome and figures are fillers that
    // nothing compares.
    const Case cases[] = {
        {"a holiday on the line's weekday", [](School& s) { s.holidays = {12}; }, "CCFCC",
         Skip::None, LineOutcome::NewNovelty, 8, 8},
        {"a contract starting mid-month", [](School& s) { s.teachers[0].hired = 14; }, "XXXCC",
         Skip::None, LineOutcome::NewNovelty, 4, 4},
        {"the weeks crossing into March", [](School&) {}, "CCCCC", Skip::None,
         LineOutcome::NewNovelty, 10, 10},
        {"a half-way rounding",
         [](School& s) {
             // Five Mondays of 1 hour at 50 % make 2.5, a tie that goes to the even 2.
             s.teachers[0].lines[0].dayHours = 1;
             s.teachers[0].lines[0].percent = 50;
         },
         "CCCCC", Skip::None, LineOutcome::NewNovelty, 2.5, 2},
        {"a category without value", [](School& s) { s.teachers[0].category = 9; }, "CCCCC",
         Skip::None, LineOutcome::NotPositive, 10, 10},
        {"a line outside the contract",
         [](School& s) {
             // The line ends on 6 April and the contract starts on the 11th, so no day lies in
             // both: the first two Mondays precede the contract, the other three follow the line.
             s.teachers[0].lines[0].to = 5;
             s.teachers[0].hired = 10;
         },
         "XXLLL", Skip::None, LineOutcome::OutsideContract, 0, 0},
        {"an inactive teacher", [](School& s) { s.teachers[0].state = QStringLiteral("I"); }, "",
         Skip::Inactive, LineOutcome::Failed, 0, 0},
        {"an assignment ended before the month",
         [](School& s) { s.teachers[0].assignmentEnds = -5; }, "", Skip::Ended,
         LineOutcome::Failed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        School school = oneMondayLine();
        c.change(school);
        installSchool(ctx(), school);
        Collected heard;
        {
            InProcessRun window(ctx());
            window.explainTo(&heard);
            // The outcome is not checked here, because a skipped teacher can make the run end with
            // errors.
            window.run(school.processDate(), school.second);
        }
        ASSERT_EQ(heard.teachers.size(), 1u);
        const TeacherExplanation& t = heard.teachers[0];
        EXPECT_EQ(int(t.skip), int(c.skip));
        // A skipped teacher has no lines, only a message saying why, so the checks on the line do
        // not apply.
        if (c.skip != Skip::None) {
            EXPECT_TRUE(t.lines.empty());
            EXPECT_FALSE(t.message.isEmpty());
            continue;
        }
        ASSERT_EQ(t.lines.size(), 1u);
        const LineTrace& l = t.lines[0];
        QString letters;
        for (const TracedDay& d : l.days)
            letters += explanation_text::verdictLetter(d.verdict);
        EXPECT_EQ(letters.toStdString(), c.days);
        // Stops the case before front() is called on an empty list; the count of subsidy days
        // further down also needs at least one letter.
        ASSERT_FALSE(l.days.empty());
        // The trace starts with the first Monday of the weeks even when that day is not counted.
        EXPECT_EQ(toQDate(l.days.front().day), QDate(kSchoolYear, 3, 30));
        EXPECT_EQ(int(l.outcome), int(c.outcome));
        if (c.outcome == LineOutcome::OutsideContract)
            continue;
        EXPECT_EQ(l.unrounded, c.unrounded);
        EXPECT_EQ(l.quantity, c.quantity);
        // Without an hour value the hours are still worked out, 10 here, but they earn no subsidy
        // days.
        if (c.outcome == LineOutcome::NotPositive) {
            EXPECT_EQ(l.hourValue, 0);
            EXPECT_FALSE(t.subsidy && t.subsidy->days > 0);
        } else {
            // The school starts with no novelty for this teacher and concept, so the first number
            // is given.
            EXPECT_EQ(l.sequence, 1);
            EXPECT_EQ(l.value, 25.0 * c.quantity);
            // The subsidy counts the days of April's payroll period only.
            ASSERT_TRUE(t.subsidy.has_value());
            // The first letter is 30 March and is left out: "CCFCC" gives 3 days, "CCCCC" gives 4,
            // although all five Mondays count towards the hours.
            EXPECT_EQ(t.subsidy->days,
                      double(std::count(letters.begin() + 1, letters.end(), u'C')));
        }
    }
}

VARNEL_INSTANTIATE_DB_TEST(ExplanationCases);

} // namespace
} // namespace varnel::test
