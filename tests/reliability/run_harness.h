#pragma once

// The process window over a test database, driven in-process by its controls as `varnel run`
// drives it, and the novelty table read back for comparison.

#include "tests/reliability/school.h"

#include "host/core/messages.h"
#include "host/core/scripted_messages.h"

#include <QDate>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace varnel {
class ExplanationSink;
class TDtmGnLibre;
class TDtmNmDphdn;
class TFrmNmDphdn;
} // namespace varnel

namespace varnel::test {

// The schema and the company rows of companies 1 and 2, for schools.
void prepareSchoolDatabase(const DbContext& ctx);

// A database prepared for schools.
class SchoolDbTest : public DbTest {
protected:
    void SetUp() override;
};

// The same for tests that install a school more than once and compare the runs: PostgreSQL
// reads the teacher list, which has no order, as its rows lie, and a vacuum between two
// installs may change that, and with it the teacher a fault falls on or the numbers of the
// novelties. Without one, each install adds the rows after the old ones, in the same order.
class SchoolInstalledAgainTest : public SchoolDbTest {
protected:
    void SetUp() override;
};

struct RunOutcome {
    enum class End { Success, WithErrors, Error, None };
    End end = End::None;
    QStringList messages; // every message shown, in order
    QStringList log;      // the error list's entries
};

// Login globals, both data modules and the form, as the module's load builds them; destroyed in
// the unload's order.
class InProcessRun {
public:
    explicit InProcessRun(const DbContext& ctx, int company = kSchoolCompany);
    // The same over a database that this process did not make (a child of a test).
    InProcessRun(const ConnectionSettings& settings, int company);
    ~InProcessRun();
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;

    // Sets the controls, selects every teacher and clicks Accept.
    RunOutcome run(const QDate& processDate, const RunOptions& options);
    // Whether the run tries each teacher at once, undone and done again statement by statement
    // when anything of it fails (the default), or goes statement by statement throughout.
    void setTeachersAtOnce(bool on);
    // Where the next runs' explanations go as each teacher ends (not owned).
    void explainTo(ExplanationSink* sink);

private:
    ScopedScriptedMessages m_messages;
    std::unique_ptr<TDtmNmDphdn> m_module;
    std::unique_ptr<TDtmGnLibre> m_library;
    std::unique_ptr<TFrmNmDphdn> m_form;
};

// What a run left after one step of a school: the novelties as sorted texts, the messages and
// the error list.
struct RunStep {
    const char* name;
    QStringList rows;
    QStringList messages;
    QStringList log;
};
// The school installed anew and run with its first options, one line of every contract given
// other hours, a run with its second options and its rerun.
std::vector<RunStep> runThreeSteps(const DbContext& ctx, const School& school,
                                   bool teachersAtOnce = true);
// Where two runs of the same steps differ, as a failure message naming them; empty when alike.
QString stepsDifference(const std::vector<RunStep>& expected, const std::vector<RunStep>& actual,
                        const char* expectedName, const char* actualName);
// One NM_NOVED row, without the moment of writing; rmt_nove kept apart as its identity.
struct NoveltyRow {
    qint64 id = 0;
    double employee = 0;
    QString contract;
    int conceptCode = 0;
    QDate paid;
    QDate real;
    QString type;
    QString observation;
    QString state;
    QString rest; // every other column, the quantity first
    QString text(bool withQuantity = true) const;
};

std::vector<NoveltyRow> readNovelties(const DbContext& ctx);
// The rows as sorted texts. With ignoreKeptQuantities the quantity of a subsidy row no longer
// "D" is left out: a run without the subsidy keeps what an earlier run counted there.
QStringList noveltyTexts(const std::vector<NoveltyRow>& rows, bool ignoreKeptQuantities = false);
// What differs between two sorted lists, for a failure message.
QString listDifference(const QStringList& expected, const QStringList& actual);

// The rows of `before` that the run over `school` with `options` was free to remove or change:
// its own pending subsidy rows up to the process date, its own hour rows at a teacher's payment
// date, and the quantity of its subsidy row at the process date; a teacher whose payment date
// lies before the month is left whole. Gives the texts of the others that are missing or
// changed after the run.
QStringList untouchableRowsChanged(const School& school, const RunOptions& options,
                                   const std::vector<NoveltyRow>& before,
                                   const std::vector<NoveltyRow>& after);
// The pending subsidy rows up to the process date of the teachers the run processed, where a
// contract has more than the one the run wrote (with the subsidy) or any (without): rows the
// deletion missed, so that the subsidy is paid twice.
QStringList pendingSubsidiesLeft(const School& school, const RunOptions& options,
                                 const std::vector<NoveltyRow>& after);

} // namespace varnel::test
