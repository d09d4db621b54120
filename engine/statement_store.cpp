/*
 * Runs a teacher's reads and writes as separate statements on the module's datasets and turns the
 * rows into plain structs. The free functions do the conversion; the methods requery with the
 * current keys and pass the rows to them. The contract, the lines and the working days stay in
 * members and are returned by reference, so a later call for lines or working days changes what an
 * earlier reference shows. The subsidy writes act on QryNmNoved as findSubsidyNovelty left it, so
 * that search must come directly before them.
 */
#include "engine/statement_store.h"

#include "engine/dtm_nmdphdn.h"

#include "gnlibre/requery.h"
#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"

namespace varnel {

// The fields are looked up by name once, before the loop; the references then read whichever row
// forEachRow stands on.
std::vector<TimetableLine> timetableLines(Dataset& lines) {
    const auto field = [&](const char* name) -> const Field& {
        return lines.fieldByName(QString::fromLatin1(name));
    };
    const Field& employee = field("COD_EMPL");
    const Field& contract = field("NRO_CONT");
    const Field& conceptCode = field("COD_COGN");
    const Field& dayHours = field("INT_DIUR");
    const Field& nightHours = field("INT_NOCT");
    const Field& costCentre = field("COD_CCOS");
    const Field& subject = field("COD_ASIG");
    const Field& from = field("FEC_INIC");
    const Field& to = field("FEC_FINA");
    const Field& weekday = field("DIA_SEMA");
    const Field& percent = field("POR_CENT");
    const Field& group = field("COD_GRUP");
    std::vector<TimetableLine> out;
    out.reserve(size_t(lines.recordCount()));
    lines.forEachRow([&] {
        // The values go in by position and must follow the order of TimetableLine's members: day
        // and night hours have the same type, so swapping them would still compile. The null flags
        // are kept beside the numbers because a null reads 0, and teacherNovelties treats two null
        // intensities differently from two zeros.
        out.push_back({employee.asFloat(), contract.asString(),
                       static_cast<int16_t>(conceptCode.asInteger()), dayHours.isNull(),
                       nightHours.isNull(), dayHours.asInteger(), nightHours.asInteger(),
                       static_cast<int16_t>(costCentre.asInteger()), subject.asString(),
                       from.asDateTime(), to.asDateTime(), weekday.asString(), percent.asFloat(),
                       group.asString()});
    });
    return out;
}

// Without a row the end date is 0, so teacherNovelties finds a line with ordinary dates to lie
// after the contract and writes nothing for it.
ContractRow contractRow(const Dataset& contract) {
    if (contract.isEmpty())
        return {};
    const auto field = [&](const char* name) -> const Field& {
        return contract.fieldByName(QString::fromLatin1(name));
    };
    return {field("IND_ACTI").asString(),   field("FEC_INGR").asDateTime(),
            field("FEC_VENC").asDateTime(), static_cast<int16_t>(field("CAL_NORM").asInteger()),
            field("INI_CALN").asString(),   static_cast<int16_t>(field("COD_PARE").asInteger())};
}

// The search and the increase both take their values from here, so they look for the same row.
std::vector<Variant> noveltyKeyValues(const NoveltyKey& key) {
    return {Variant(key.company),     Variant(key.employee),       Variant(key.contract),
            Variant(key.conceptCode), Variant::fromDate(key.paid), Variant(key.costCentre),
            Variant(key.observation)};
}

// The set compares days as exact doubles: a date looked up with a different time of day would not
// be found. Repeated dates collapse into one.
std::unordered_set<double> workingDaysOf(const Dataset& calendar) {
    std::unordered_set<double> days;
    const Field& day = calendar.fieldByName(QStringLiteral("FEC_CALE"));
    calendar.forEachRow([&] { days.insert(day.asDateTime()); });
    return days;
}

std::pair<TDateTime, TDateTime> periodOf(const Dataset& period) {
    return {period.fieldByName(QStringLiteral("FEC_DESD")).asDateTime(),
            period.fieldByName(QStringLiteral("FEC_HAST")).asDateTime()};
}

double hourValueOf(const Dataset& value) {
    return value.fieldByName(QStringLiteral("VAL_CADO")).asFloat();
}

// Unlike the other reads, this one is done on first use and then kept for the store's life, so a
// store must not outlive the teacher it was made for.
const ContractRow& StatementStore::contract() {
    if (!m_contract)
        m_contract = contractRow(*m_module.QryNmContr);
    return *m_contract;
}

void StatementStore::deleteEarlier(const QString& text, const std::vector<Variant>& values) {
    m_module.sendStatement(text, values);
}

const std::vector<TimetableLine>& StatementStore::lines(TDateTime windowEnd,
                                                        TDateTime windowStart) {
    Dataset& lines = *m_module.QryNmDdhod;
    Dataset& teacher = *m_module.QryNmDhodo;
    // The window's end is passed before its start, here and in workingDays. Both are TDateTime, so
    // an exchange would compile and select the wrong rows.
    GnRequery::ReConsultar(*m_module.QryNmDdhod,
                           {Variant(application().companyCode()),
                            Variant(teacher.fieldByName(QStringLiteral("COD_EMPL")).asFloat()),
                            Variant(teacher.fieldByName(QStringLiteral("NRO_CONT")).asString()),
                            Variant::fromDate(windowEnd), Variant::fromDate(windowStart)},
                           true);
    m_lines = timetableLines(lines);
    return m_lines;
}

const std::unordered_set<double>& StatementStore::workingDays(int16_t type, const QString& initials,
                                                              TDateTime windowEnd,
                                                              TDateTime windowStart) {
    SClientDataSet& calendar = *m_module.QryGnCalen;
    GnRequery::ReConsultar(calendar,
                           {Variant(application().companyCode()), Variant(type), Variant(initials),
                            Variant::fromDate(windowEnd), Variant::fromDate(windowStart)},
                           true);
    m_workingDays = workingDaysOf(calendar);
    return m_workingDays;
}

std::pair<TDateTime, TDateTime> StatementStore::period(int16_t scheme, TDateTime day) {
    SClientDataSet& period = *m_module.QryNmPerio;
    GnRequery::ReConsultar(
        period, {Variant(application().companyCode()), Variant(scheme), Variant::fromDate(day)},
        true);
    return periodOf(period);
}

double StatementStore::hourValue(int16_t category) {
    SClientDataSet& value = *m_module.QryNmDcado;
    GnRequery::ReConsultar(value, {Variant(application().companyCode()), Variant(category)}, true);
    return hourValueOf(value);
}

// Leaves QryNmNoved open on the key's result, which is what replaceSubsidyDays edits and
// insertSubsidyNovelty appends to.
bool StatementStore::findHourNovelty(const NoveltyKey& key) {
    GnRequery::ReConsultar(*m_module.QryNmNoved, noveltyKeyValues(key), true);
    return !m_module.QryNmNoved->isEmpty();
}

int16_t StatementStore::nextSequence(int16_t conceptCode) {
    // Secuencial leaves its answer in a member of the module, so it is read at once, before
    // another call can replace it.
    m_module.Secuencial(conceptCode);
    return m_module.gSmSecConc;
}

void StatementStore::insertHourNovelty(const HourNovelty& novelty, int16_t sequence) {
    m_module.sendStatement(m_module.QryInsNmNoved->commandText(),
                           TDtmNmDphdn::hourNoveltyValues(novelty, sequence));
}

std::pair<double, double> StatementStore::increaseHourNovelty(const NoveltyKey& key,
                                                              double quantity, double value) {
    // Forced as well: an increase posted in an earlier run leaves this dataset open on the
    // same values with that run's totals, which the deletion has since removed.
    SClientDataSet& increased = *m_module.QryActNmNoved;
    GnRequery::ReConsultar(increased, noveltyKeyValues(key), true);
    increased.edit();
    Field& count = increased.fieldByName(QStringLiteral("can_nove"));
    Field& amount = increased.fieldByName(QStringLiteral("val_cuot"));
    // The totals are copied out before the fields change, because the caller gets the old ones:
    // 12.5 increased by 4 stores 16.5 and returns 12.5.
    const std::pair<double, double> before{count.asFloat(), amount.asFloat()};
    count.setAsFloat(before.first + quantity);
    amount.setAsFloat(before.second + value);
    increased.post();
    return before;
}

bool StatementStore::addSubsidyDay(double employee, const QString& contract, TDateTime day) {
    LocalDataset& days = *m_module.CdsSubTran;
    // Looks for the date alone, not the employee or the contract. The rows must therefore belong
    // to a single teacher, which holds as long as clearSubsidyDays runs between teachers.
    if (days.locate(QStringLiteral("FEC_HABI"), Variant::fromDate(day)))
        return false;
    days.append();
    days.fieldByName(QStringLiteral("COD_EMPL")).setAsFloat(employee);
    days.fieldByName(QStringLiteral("NRO_CONT")).setAsString(contract);
    days.fieldByName(QStringLiteral("FEC_HABI")).setAsDateTime(day);
    days.post();
    return true;
}

int StatementStore::subsidyDays() {
    // Since addSubsidyDay refuses a date already present, the number of rows is the number of
    // different days.
    return m_module.CdsSubTran->recordCount();
}

void StatementStore::clearSubsidyDays() {
    m_module.CdsSubTran->emptyDataSet();
}

bool StatementStore::findSubsidyNovelty(const NoveltyKey& key) {
    return findHourNovelty(key);
}

// The key is not needed, because the dataset already stands on the row that was found. The
// quantity is overwritten, not added to as in increaseHourNovelty.
void StatementStore::replaceSubsidyDays(const NoveltyKey&, double days) {
    SClientDataSet& novelty = *m_module.QryNmNoved;
    novelty.edit();
    novelty.fieldByName(QStringLiteral("can_nove")).setValue(Variant(days));
    novelty.post();
}

void StatementStore::insertSubsidyNovelty(const NoveltyKey& key, int16_t sequence, double days,
                                          const QString& user) {
    SClientDataSet& novelty = *m_module.QryNmNoved;
    novelty.append();
    // Values are set by column name, so the order of the list does not matter here, unlike the
    // positional values of insertHourNovelty.
    for (const auto& [name, value] : TDtmNmDphdn::subsidyNoveltyRow(key, sequence, days, user))
        novelty.fieldByName(QString::fromLatin1(name)).setValue(value);
    novelty.post();
}

} // namespace varnel
