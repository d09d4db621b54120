#pragma once

#include "engine/teacher_store.h"

namespace varnel {

class Dataset;
class TDtmNmDphdn;

// The steps' reads and writes statement by statement through the module's datasets, as the
// process describes them: each lookup read afresh, each novelty written or increased at once.
class StatementStore : public TeacherStore {
public:
    explicit StatementStore(TDtmNmDphdn& module)
        : m_module(module) {}

    const ContractRow& contract() override;
    void deleteEarlier(const QString& text, const std::vector<Variant>& values) override;
    const std::vector<TimetableLine>& lines(TDateTime windowEnd, TDateTime windowStart) override;
    const std::unordered_set<double>& workingDays(int16_t type, const QString& initials,
                                                  TDateTime windowEnd,
                                                  TDateTime windowStart) override;
    std::pair<TDateTime, TDateTime> period(int16_t scheme, TDateTime day) override;
    double hourValue(int16_t category) override;
    bool findHourNovelty(const NoveltyKey& key) override;
    int16_t nextSequence(int16_t conceptCode) override;
    void insertHourNovelty(const HourNovelty& novelty, int16_t sequence) override;
    std::pair<double, double> increaseHourNovelty(const NoveltyKey& key, double quantity,
                                                  double value) override;
    bool addSubsidyDay(double employee, const QString& contract, TDateTime day) override;
    int subsidyDays() override;
    void clearSubsidyDays() override;
    bool findSubsidyNovelty(const NoveltyKey& key) override;
    void replaceSubsidyDays(const NoveltyKey& key, double days) override;
    void insertSubsidyNovelty(const NoveltyKey& key, int16_t sequence, double days,
                              const QString& user) override;

private:
    TDtmNmDphdn& m_module;
    std::optional<ContractRow> m_contract;
    std::vector<TimetableLine> m_lines;
    std::unordered_set<double> m_workingDays;
};

// The lines QryNmDdhod holds, read from its fields.
std::vector<TimetableLine> timetableLines(Dataset& lines);
// The contract a dataset of QryNmContr's columns stands on (empty: every field 0 or blank).
ContractRow contractRow(const Dataset& contract);
// The seven values of QryNmNoved and QryActNmNoved, in their parameters' order.
std::vector<Variant> noveltyKeyValues(const NoveltyKey& key);
// What QryGnCalen, QryNmPerio and QryNmDcado hold: the days (FEC_CALE), the period of the
// first row (0 to 0 without one), the category's hourly value (0 without one).
std::unordered_set<double> workingDaysOf(const Dataset& calendar);
std::pair<TDateTime, TDateTime> periodOf(const Dataset& period);
double hourValueOf(const Dataset& value);

} // namespace varnel
