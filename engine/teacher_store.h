#pragma once

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varnel {

// One timetable line of QryNmDdhod, its fields as the dataset reads them (a null number
// reads 0).
struct TimetableLine {
    double employee = 0;
    QString contract;
    int16_t conceptCode = 0;
    bool dayHoursNull = true;
    bool nightHoursNull = true;
    int32_t dayHours = 0;
    int32_t nightHours = 0;
    int16_t costCentre = 0;
    QString subject;
    TDateTime from = 0;
    TDateTime to = 0;
    QString weekday; // DIA_SEMA as text, converted where it is used
    double percent = 0;
    QString group; // COD_GRUP
};

// The teacher's contract with its process group, as QryNmContr reads it (no row: every field
// empty or 0).
struct ContractRow {
    QString state; // IND_ACTI
    TDateTime hired = 0;
    TDateTime ends = 0;
    int16_t calendarType = 0;
    QString calendarInitials;
    int16_t periodScheme = 0;
};

// The seven values that find one novelty (QryNmNoved's parameters).
struct NoveltyKey {
    int16_t company = 0;
    double employee = 0;
    QString contract;
    int16_t conceptCode = 0;
    TDateTime paid = 0;
    int16_t costCentre = 0;
    QString observation;
};

// The hour novelty of QryInsNmNoved's row, before its sequence number.
struct HourNovelty {
    NoveltyKey key;
    double quantity = 0;
    double value = 0;
    int16_t percentColumn = 0; // NUM_CUOT: the line's POR_CENT as a whole number
    QString user;
};

// What the steps of one teacher read from the database and write to it, each in the order the
// steps take them. The module's datasets stand behind it statement by statement; a teacher's
// working set reads what it needs once and writes at the teacher's end. Every operation raises
// the data layer's error (or the server's text) as the steps expect.
class TeacherStore {
public:
    virtual ~TeacherStore() = default;

    // The contract QryNmContr stands on.
    virtual const ContractRow& contract() = 0;
    // The deletion of the teacher's earlier pending subsidy novelties (transport subsidy,
    // step 1) and of its earlier hour novelties of the payment date (NovedadDocente, step 3):
    // the statement's text and its values, as EjecutarSql takes them.
    virtual void deleteEarlier(const QString& text, const std::vector<Variant>& values) = 0;
    // The contract's lines in the window (step 2).
    virtual const std::vector<TimetableLine>& lines(TDateTime windowEnd, TDateTime windowStart) = 0;
    // The working days of the calendar in the window (step 4).
    virtual const std::unordered_set<double>& workingDays(int16_t type, const QString& initials,
                                                          TDateTime windowEnd,
                                                          TDateTime windowStart) = 0;
    // The payroll period of the scheme that holds the day (step 5): FEC_DESD and FEC_HAST, 0
    // when there is none.
    virtual std::pair<TDateTime, TDateTime> period(int16_t scheme, TDateTime day) = 0;
    // VAL_CADO of the category (0 when it has no row).
    virtual double hourValue(int16_t category) = 0;

    // An hour novelty with the key (read afresh, step 6.3): whether one is there.
    virtual bool findHourNovelty(const NoveltyKey& key) = 0;
    // One more than the highest sequence number of the teacher's contract under the conceptCode
    // (Secuencial); throws Exception past 32767.
    virtual int16_t nextSequence(int16_t conceptCode) = 0;
    virtual void insertHourNovelty(const HourNovelty& novelty, int16_t sequence) = 0;
    // Adds to the novelty findHourNovelty found for the key; answers its quantity and value
    // before (a null one as 0).
    virtual std::pair<double, double> increaseHourNovelty(const NoveltyKey& key, double quantity,
                                                          double value) = 0;

    // A subsidy day of the current teacher (CdsSubTran); a day already there is not added.
    // Whether it was added.
    virtual bool addSubsidyDay(double employee, const QString& contract, TDateTime day) = 0;
    // How many subsidy days are there; the days let go (after the teacher's subsidy).
    virtual int subsidyDays() = 0;
    virtual void clearSubsidyDays() = 0;
    // The subsidy novelty with the key, read afresh (transport subsidy, step 3): whether one is
    // there; its quantity replaced; or one written anew.
    virtual bool findSubsidyNovelty(const NoveltyKey& key) = 0;
    virtual void replaceSubsidyDays(const NoveltyKey& key, double days) = 0;
    virtual void insertSubsidyNovelty(const NoveltyKey& key, int16_t sequence, double days,
                                      const QString& user) = 0;
};

} // namespace varnel
