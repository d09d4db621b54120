#pragma once

#include "engine/run_trace.h"

#include "host/runtime/date_time.h"

#include <QString>

#include <optional>
#include <vector>

namespace varnel {

// What the run decided for one teacher, as its steps heard it: the payment date and why, the
// lines with their days, hours, values and outcomes, the subsidy novelty, or why the teacher
// was left out.
struct TeacherExplanation {
    enum class Skip : uint8_t { None, Inactive, Ended };

    double employee = 0;
    QString contract;
    QString firstNames;
    QString lastNames;
    TDateTime processDate = 0;
    TDateTime paymentDate = 0;
    bool paidAtAssignmentEnd = false; // the assignment ends before the process date
    Skip skip = Skip::None;
    QString contractState; // IND_ACTI of an inactive contract
    QString message;       // what was logged for the teacher (a refusal or the error)
    bool failed = false;   // the steps raised; `message` is the error logged

    // Known once the steps reached the teacher's lines.
    bool traced = false;
    bool validated = false;
    TDateTime windowStart = 0;
    TDateTime windowEnd = 0;
    TDateTime hired = 0;
    TDateTime contractEnds = 0;
    std::vector<LineTrace> lines; // `days`: every day of the window and the month on the
                                  // line's weekday, with its verdict
    std::optional<SubsidyTrace> subsidy;

    QString name() const;
    // Of an increased line: the number of the novelty it increased (one an earlier line of
    // the teacher wrote), or 0 when the novelty was there before.
    int16_t sequenceOf(size_t line) const;
};

// Where a finished teacher's explanation goes. A failure raises, which ends the run.
class ExplanationSink {
public:
    virtual ~ExplanationSink() = default;
    virtual void teacher(const TeacherExplanation& explanation) = 0;
};

// Hears the steps of the run's teachers and hands each teacher's explanation to the sinks at
// the teacher's end: one teacher is held at a time. A teacher whose first attempt is undone is
// explained by the attempt that stays.
class TeacherExplainer : public RunTrace {
public:
    void addSink(ExplanationSink* sink) { m_sinks.push_back(sink); }
    bool hasSinks() const { return !m_sinks.empty(); }

    void beginTeacher(double employee, const QString& contract, const QString& firstNames,
                      const QString& lastNames, TDateTime processDate, TDateTime paymentDate,
                      bool paidAtAssignmentEnd);
    void inactive(const QString& state, const QString& message);
    void ended(const QString& message);
    void failed(const QString& message);
    // The attempt was undone: what it decided is not what the run did.
    void discardAttempt();
    void endTeacher();

    // RunTrace
    void window(bool validated, TDateTime start, TDateTime end, const ContractRow& contract,
                const DayKinds& kinds) override;
    LineTrace& lineStarted(const TimetableLine& line) override;
    void subsidyWritten(const SubsidyTrace& subsidy) override;

private:
    // Every day of the window and the month on each validated line's weekday, judged.
    void completeDays(LineTrace& line) const;

    std::vector<ExplanationSink*> m_sinks;
    TeacherExplanation m_teacher;
    const DayKinds* m_kinds = nullptr;
    bool m_open = false;
};

// Spanish texts of the explanation, shared by its forms.
namespace explanation_text {
QString verdict(DayVerdict verdict);
QString weekdayName(const QString& weekday); // "lunes" for "1"; the code itself otherwise
QString outcome(const TeacherExplanation& teacher, size_t line);
QString paymentReason(const TeacherExplanation& teacher);
QString skipReason(const TeacherExplanation& teacher); // empty for a teacher processed
// One letter per verdict, for the calendar strip: C counted, F holiday, N not a working day,
// X before or after the contract, L outside the line, V outside the window.
QChar verdictLetter(DayVerdict verdict);
} // namespace explanation_text

} // namespace varnel
