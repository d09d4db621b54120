#pragma once

#include "engine/teacher_store.h"

#include "host/runtime/date_time.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace varnel {

// What set a bound of the days a line counts: the window, the line's own validity or the
// contract's start or end.
enum class BoundBy : uint8_t { Window, Line, Contract };

// Why a day on the line's weekday counted or not.
enum class DayVerdict : uint8_t {
    Counted,
    NotWorkingDay, // the contract's calendar does not hold it as a working day
    Holiday,       // the same, the calendar marking it a public holiday
    BeforeContract,
    AfterContract,
    OutsideLine,   // outside the line's validity
    OutsideWindow, // in the month, outside the payroll weeks or after the process date
};

struct TracedDay {
    TDateTime day = 0;
    DayVerdict verdict = DayVerdict::Counted;
};

enum class LineOutcome : uint8_t {
    Failed, // the step raised: logged under the teacher, the line left where it was
    NewNovelty,
    Increased,
    NotPositive,
    OutsideContract,
};

// One timetable line as the steps decided it, filled in as they go.
struct LineTrace {
    TimetableLine line;
    LineOutcome outcome = LineOutcome::Failed;
    bool validated = false;
    // With the weeks validated: the days counted, from countStart to countEnd, and the
    // weekday's days of that range as the count judged them.
    TDateTime countStart = 0;
    TDateTime countEnd = 0;
    BoundBy startBy = BoundBy::Window;
    BoundBy endBy = BoundBy::Window;
    std::vector<TracedDay> days;
    int count = 0;
    double weeks = 0; // without the validation
    bool noIntensity = false;
    int32_t intensity = 0;
    double hours = 0;
    double unrounded = 0; // POR_CENT x hours / 100, before rounding
    double quantity = 0;
    int16_t category = 0;
    double hourValue = 0;
    double value = 0;
    int16_t sequence = 0;    // of the novelty written or increased (a new one's)
    double oldQuantity = 0;  // an increase: the totals before it
    double oldValue = 0;
    bool hiredAfterLine = false; // outside the contract: which side
    // The days the line gave to the transport subsidy; `added` false for a day another line
    // had given already.
    struct SubsidyDay {
        TDateTime day = 0;
        bool added = false;
    };
    std::vector<SubsidyDay> subsidyDays;
    bool subsidyCollected = false;
};

// The teacher's transport subsidy novelty as written.
struct SubsidyTrace {
    bool replaced = false; // a row was there: its quantity replaced
    int16_t conceptCode = 0;
    int16_t sequence = 0; // of a new row
    int16_t costCentre = 0;
    double days = 0;
};

// The kinds of the calendar's days that are not working days (GN_CALEN.TIP_DIAS by day).
using DayKinds = std::unordered_map<double, QString>;

// Listens to the decisions of one teacher's steps as they are taken. The steps call it only
// when one is set; a teacher whose steps are undone and done again is heard twice, and the
// listener keeps the last.
class RunTrace {
public:
    virtual ~RunTrace() = default;

    // The lines' window: the payroll weeks with the validation, the month to the process date
    // without; the contract's dates and what its calendar calls the days it does not work.
    virtual void window(bool validated, TDateTime start, TDateTime end, const ContractRow& contract,
                        const DayKinds& kinds) = 0;
    // A line begins; the steps fill in what they decide.
    virtual LineTrace& lineStarted(const TimetableLine& line) = 0;
    virtual void subsidyWritten(const SubsidyTrace& subsidy) = 0;
};

} // namespace varnel
