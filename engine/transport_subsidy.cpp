/*
 * Pays the transport subsidy as one novelty per teacher whose quantity is a number of days. The
 * work has three stages that must run in order: deleting the pending rows of earlier runs,
 * collecting class days while teacherNovelties goes through the lines, and writing the total. The
 * public entries make a StatementStore each, yet the collected days carry over between them
 * because they sit in the module's CdsSubTran and not in the store. writeSubsidy empties them at
 * the end.
 */
#include "engine/dtm_nmdphdn.h"

#include "engine/module_datasets.h"
#include "engine/run_trace.h"
#include "engine/statement_store.h"
#include "engine/teacher_store.h"

#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_text.h"
#include "host/runtime/format_settings.h"
#include "host/runtime/number_text.h"

namespace varnel {

using namespace DNmDphdn;

namespace {

// Pending subsidy rows of the teacher's contract up to the process date. The observation is
// compared without trailing blanks, as the fixed-width column compares elsewhere: a row written
// with blanks after the text is this process's as well.
QStringList subsidyDeletionLines(const QString& driver) {
    const SqlDialect& dialect = SqlDialect::forDriver(driver);
    // The fixed type and state are those subsidyNoveltyRow writes, so a row whose state has since
    // changed is left alone. The dates are compared with <=: a run for 15 March also removes a
    // pending row of 28 February, but not one of 31 March.
    return {
        QStringLiteral("DELETE FROM NM_NOVED"),
        QStringLiteral("WHERE (COD_EMPR = :PSM_COD_EMPR) AND"),
        QStringLiteral("(COD_CONC = :PSM_COD_CONC) AND"),
        QStringLiteral("(FEC_PAGO <= :PDT_FEC_PAGO) AND"),
        QStringLiteral("(FEC_REAL <= :PDT_FEC_REAL) AND"),
        QStringLiteral("(TIP_NOVE = 'V') AND"),
        QStringLiteral("(EST_NOVE = 'D') AND"),
        QStringLiteral("(%1 = %2)")
            .arg(dialect.withoutTrailingBlanks(QStringLiteral("UPPER (OBS_ERVA)")),
                 dialect.withoutTrailingBlanks(QStringLiteral("UPPER (:PST_OBS_ERVA)"))),
        QStringLiteral("AND COD_EMPL = :PFL_COD_EMPL"),
        QStringLiteral("AND NRO_CONT = :PST_NRO_CONT"),
    };
}

} // namespace

BatchStatement TDtmNmDphdn::subsidyDeletion(TDateTime P, double employee,
                                            const QString& contract) const {
    QryDelNmNoved->setCommandLines(subsidyDeletionLines(gStDriver));
    // The values follow the parameters in the order the text names them, with the process date
    // given once for each of the two date conditions.
    return {QryDelNmNoved->commandText(),
            {Variant(int32_t(application().companyCode())),
             Variant(int32_t(QryNmParco->fieldByName(QStringLiteral("COD_TRAN")).asInteger())),
             Variant::fromDate(P), Variant::fromDate(P), Variant(kSubsidyObservation),
             Variant(employee), Variant(contract)}};
}

// The amounts are 0 because this row carries days, not money. Type, state and observation must
// stay equal to what subsidyDeletionLines looks for, or a later run would not find the row to
// delete it.
QList<std::pair<const char*, Variant>> TDtmNmDphdn::subsidyNoveltyRow(const NoveltyKey& key,
                                                                      int16_t sequence, double days,
                                                                      const QString& user) {
    return {
        {"cod_empr", Variant(key.company)},
        {"rmt_nove", Variant(int32_t(0))},
        {"cod_empl", Variant(key.employee)},
        {"nro_cont", Variant(key.contract)},
        {"cod_conc", Variant(key.conceptCode)},
        {"sec_conc", Variant(sequence)},
        {"fec_pago", Variant::fromDate(key.paid)},
        {"fec_real", Variant::fromDate(key.paid)},
        {"tip_nove", Variant(QStringLiteral("V"))},
        {"can_nove", Variant(days)},
        {"val_cuot", Variant(0.0)},
        {"val_tota", Variant(0.0)},
        {"sal_nove", Variant(0.0)},
        {"cod_ccos", Variant(key.costCentre)},
        {"obs_erva", Variant(key.observation)},
        {"est_nove", Variant(QStringLiteral("D"))},
        {"act_esta", Variant(QStringLiteral("A"))},
        {"act_usua", Variant(user)},
        {"act_hora", Variant::fromDate(now())},
        {"CAS_CONT", Variant(int32_t(0))},
    };
}

void TDtmNmDphdn::BorrarSubsidioTransporte() {
    StatementStore store(*this);
    deleteEarlierSubsidy(store);
}

void TDtmNmDphdn::deleteEarlierSubsidy(TeacherStore& store) {
    // The limit is the process date, whereas hourDeletion works with the teacher's payment date;
    // writeSubsidy dates its row the same way, so a repeated run finds it.
    const TDateTime P = strToDateTime(requireInputs().processDateText());
    const BatchStatement deletion =
        subsidyDeletion(P, QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat(),
                        QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString());
    store.deleteEarlier(deletion.sql,
                        std::vector<Variant>(deletion.values.begin(), deletion.values.end()));
}

void TDtmNmDphdn::RegistrarDiasSubsidio(TeacherStore& store, const TimetableLine& line,
                                        std::pair<TDateTime, TDateTime> period,
                                        const ContractRow& contract,
                                        const std::unordered_set<double>& workingDays) {
    const auto [periodStart, periodEnd] = period;
    // The days run over the overlap of payroll period, line and contract: a period of 1 to 30, a
    // line of 5 to 20 and a hiring on the 10th give 10 to 20. A period of 0 to 0, meaning none was
    // found, ends before any ordinary line starts and gives no day.
    TDateTime start = periodStart > line.from ? periodStart : line.from;
    if (contract.hired > start)
        start = contract.hired;
    TDateTime end = periodEnd >= line.to ? line.to : periodEnd;
    if (contract.ends < end)
        end = contract.ends;

    const int classDay = strToInt(line.weekday);
    if (m_lineTrace)
        m_lineTrace->subsidyCollected = true;
    // workingDays was read for the lines' window, so a day of the period outside that window is
    // not collected. Two lines on the same date give one subsidy day, and the second is traced
    // with added as false.
    for (TDateTime day = start; day <= end; day += 1)
        if (workingDays.count(day) > 0 && dayOfTheWeek(day) == classDay) {
            const bool added = store.addSubsidyDay(line.employee, line.contract, day);
            if (m_lineTrace)
                m_lineTrace->subsidyDays.push_back({day, added});
        }
}

void TDtmNmDphdn::GrabarSubsidioTransporte() {
    StatementStore store(*this);
    writeSubsidy(store);
}

void TDtmNmDphdn::writeSubsidy(TeacherStore& store) {
    const TDateTime P = strToDateTime(requireInputs().processDateText());
    const NoveltyKey key{application().companyCode(),
                         QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat(),
                         QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString(),
                         int16_t(QryNmParco->fieldByName(QStringLiteral("COD_TRAN")).asInteger()),
                         P,
                         int16_t(QryNmDhodo->fieldByName(QStringLiteral("COD_CCOS")).asInteger()),
                         kSubsidyObservation};
    // Read afresh: a row that the deletion removed is not taken as present.
    const bool found = store.findSubsidyNovelty(key);
    // The count is taken before the write and is stored even when it is 0.
    const double days = store.subsidyDays();
    int16_t sequence = 0;
    if (!found) {
        // A number is drawn for a new row alone. A replaced row keeps its own, and the trace then
        // shows 0.
        sequence = store.nextSequence(key.conceptCode);
        store.insertSubsidyNovelty(key, sequence, days, gStCodUsua);
    } else {
        store.replaceSubsidyDays(key, days);
    }
    if (m_trace)
        m_trace->subsidyWritten({found, key.conceptCode, sequence, key.costCentre, days});
    // Comes last, once the count is stored, so that the next teacher starts with no days.
    store.clearSubsidyDays();
}

} // namespace varnel
