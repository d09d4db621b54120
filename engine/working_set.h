#pragma once

#include "engine/teacher_store.h"

#include "host/data/data_packet.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace varnel {

class DataServer;
class TDtmNmDphdn;

// What a run whose teachers go at once reads once, none of which the run writes: the
// company's contracts with their process groups (compactly: a run may hold tens of thousands),
// and per key the calendars' working days, the payroll periods and the category values.
class RunReads {
public:
    // The contract of the teacher as QryNmContr would read it; every field empty or 0 when it
    // has none (or its process group is missing).
    ContractRow contract(DataServer& server, double employee, const QString& contract);

    using CalendarKey = std::tuple<int16_t, QString, TDateTime, TDateTime>;
    std::map<CalendarKey, std::unordered_set<double>> workingDays;
    std::map<std::pair<int16_t, TDateTime>, std::pair<TDateTime, TDateTime>> periods;
    std::map<int16_t, double> hourValues;

private:
    struct Contract {
        double employee;
        int32_t number; // its text in m_numbers, without trailing blanks
        int16_t numberLength;
        int16_t state; // index into m_texts
        TDateTime hired;
        TDateTime ends;
        int16_t calendarType;
        int16_t calendarInitials; // index into m_texts
        int16_t periodScheme;
    };
    void read(DataServer& server);
    QStringView numberOf(const Contract& c) const {
        return QStringView(m_numbers).mid(c.number, c.numberLength);
    }
    int16_t textIndex(const QString& text);

    bool m_read = false;
    std::vector<Contract> m_contracts; // by employee and number
    QString m_numbers;
    QStringList m_texts; // the few states and calendar initials, each kept once
};

// A teacher's working set: its timetable lines, its novelties at the payment date and the
// process date and the highest sequence number per conceptCode, read at once together with the
// deletions of what earlier runs wrote; the steps look up, add and increase in it, and its
// novelties are written together at the teacher's end. Each operation counts the statements
// the steps would have sent one by one, for the fault hook (DataServer::standIn).
class WorkingSet : public TeacherStore {
public:
    WorkingSet(TDtmNmDphdn& module, DataServer& server, RunReads& reads, ContractRow contract);

    // The deletions and the first reads, sent together.
    void begin(const BatchStatement& subsidyDeletion, const BatchStatement& hourDeletion,
               TDateTime windowEnd, TDateTime windowStart, TDateTime paid, TDateTime processDate);
    // Writes what the steps left and ends the server's item. Throws DatabaseError.
    void finish();

    const ContractRow& contract() override { return m_contract; }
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
    int subsidyDays() override { return int(m_days.size()); }
    void clearSubsidyDays() override { m_days.clear(); }
    bool findSubsidyNovelty(const NoveltyKey& key) override;
    void replaceSubsidyDays(const NoveltyKey& key, double days) override;
    void insertSubsidyNovelty(const NoveltyKey& key, int16_t sequence, double days,
                              const QString& user) override;

private:
    // A novelty of the teacher at one of the two dates: as read, or written by the steps.
    struct Stored {
        QVariant contract; // as the database holds it, to find the row again
        int16_t conceptCode = 0;
        int16_t sequence = 0;
        TDateTime paid = 0;
        std::optional<int16_t> costCentre;
        QString observation; // without trailing blanks
        std::optional<double> quantity;
        std::optional<double> value;
        int inserted = -1; // index into m_inserts; -1 for a row of the database
        // What of a row of the database is written anew.
        enum class Change { None, Quantity, QuantityAndValue } changed = Change::None;
    };
    bool find(const NoveltyKey& key);
    // The packet of one of the teacher's datasets opened from rows read together, as the
    // dataset reads its own.
    static void openFrom(class SClientDataSet& dataset, DataPacket packet);
    BatchStatement statementOf(const SClientDataSet& dataset, std::vector<Variant> values) const;

    TDtmNmDphdn& m_module;
    DataServer& m_server;
    RunReads& m_reads;
    ContractRow m_contract;
    std::vector<TimetableLine> m_lines;
    std::vector<Stored> m_novelties; // by sequence number
    std::map<int16_t, int32_t> m_highest;
    std::set<double> m_days;
    std::vector<std::pair<HourNovelty, int16_t>> m_inserts;
    std::optional<std::tuple<NoveltyKey, int16_t, double, QString>> m_subsidyInsert;
    int m_found = -1; // the novelty the last lookup found
    TDateTime m_windowEnd = 0;
    TDateTime m_windowStart = 0;
};

} // namespace varnel
