#include "engine/dtm_nmdphdn.h"

#include "engine/module_datasets.h"

#include "gnlibre/requery.h"
#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"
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

void TDtmNmDphdn::BorrarSubsidioTransporte() {
    const TDateTime P = strToDateTime(requireInputs().processDateText());
    QryDelNmNoved->setCommandLines(subsidyDeletionLines(gStDriver));
    sendStatement(
        QryDelNmNoved->commandText(),
        {Variant(int32_t(application().companyCode())),
         Variant(int32_t(QryNmParco->fieldByName(QStringLiteral("COD_TRAN")).asInteger())),
         Variant::fromDate(P), Variant::fromDate(P), Variant(kSubsidyObservation),
         Variant(QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat()),
         Variant(QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString())});
}

void TDtmNmDphdn::RegistrarDiasSubsidio() {
    const TDateTime periodStart = QryNmPerio->fieldByName(QStringLiteral("FEC_DESD")).asDateTime();
    const TDateTime periodEnd = QryNmPerio->fieldByName(QStringLiteral("FEC_HAST")).asDateTime();
    const TDateTime lineStart = QryNmDdhod->fieldByName(QStringLiteral("FEC_INIC")).asDateTime();
    const TDateTime lineEnd = QryNmDdhod->fieldByName(QStringLiteral("FEC_FINA")).asDateTime();
    const TDateTime hired = QryNmContr->fieldByName(QStringLiteral("FEC_INGR")).asDateTime();
    const TDateTime ends = QryNmContr->fieldByName(QStringLiteral("FEC_VENC")).asDateTime();

    TDateTime start = periodStart > lineStart ? periodStart : lineStart;
    if (hired > start)
        start = hired;
    TDateTime end = periodEnd >= lineEnd ? lineEnd : periodEnd;
    if (ends < end)
        end = ends;

    const int classDay = strToInt(QryNmDdhod->fieldByName(QStringLiteral("DIA_SEMA")).asString());
    const Variant employee = QryNmDdhod->fieldByName(QStringLiteral("COD_EMPL")).value();
    const Variant contract = QryNmDdhod->fieldByName(QStringLiteral("NRO_CONT")).value();
    for (TDateTime day = start; day <= end; day += 1) {
        if (!isWorkingDay(day) || dayOfTheWeek(day) != classDay)
            continue;
        if (CdsSubTran->locate(QStringLiteral("FEC_HABI"), Variant::fromDate(day)))
            continue;
        CdsSubTran->append();
        CdsSubTran->fieldByName(QStringLiteral("COD_EMPL")).setValue(employee);
        CdsSubTran->fieldByName(QStringLiteral("NRO_CONT")).setValue(contract);
        CdsSubTran->fieldByName(QStringLiteral("FEC_HABI")).setAsDateTime(day);
        CdsSubTran->post();
    }
}

void TDtmNmDphdn::GrabarSubsidioTransporte() {
    const TDateTime P = strToDateTime(requireInputs().processDateText());
    const int16_t company = application().companyCode();
    const int16_t subsidyConcept =
        static_cast<int16_t>(QryNmParco->fieldByName(QStringLiteral("COD_TRAN")).asInteger());
    const double employee = QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString contract = QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    const int16_t costCentre =
        static_cast<int16_t>(QryNmDhodo->fieldByName(QStringLiteral("COD_CCOS")).asInteger());
    // Forced: a row that the deletion removed is not taken as present.
    GnRequery::ReConsultar(*QryNmNoved,
                           {Variant(company), Variant(employee), Variant(contract),
                            Variant(subsidyConcept), Variant::fromDate(P), Variant(costCentre),
                            Variant(kSubsidyObservation)},
                           true);
    const double days = CdsSubTran->recordCount();
    const auto set = [this](const char* name, const Variant& value) {
        QryNmNoved->fieldByName(QString::fromLatin1(name)).setValue(value);
    };
    if (QryNmNoved->isEmpty()) {
        Secuencial(subsidyConcept);
        QryNmNoved->append();
        set("cod_empr", Variant(company));
        set("rmt_nove", Variant(int32_t(0)));
        set("cod_empl", Variant(employee));
        set("nro_cont", Variant(contract));
        set("cod_conc", Variant(subsidyConcept));
        set("sec_conc", Variant(gSmSecConc));
        set("fec_pago", Variant::fromDate(P));
        set("fec_real", Variant::fromDate(P));
        set("tip_nove", Variant(QStringLiteral("V")));
        set("can_nove", Variant(days));
        set("val_cuot", Variant(0.0));
        set("val_tota", Variant(0.0));
        set("sal_nove", Variant(0.0));
        set("cod_ccos", Variant(costCentre));
        set("obs_erva", Variant(kSubsidyObservation));
        set("est_nove", Variant(QStringLiteral("D")));
        set("act_esta", Variant(QStringLiteral("A")));
        set("act_usua", Variant(gStCodUsua));
        set("act_hora", Variant::fromDate(now()));
        set("CAS_CONT", Variant(int32_t(0)));
        QryNmNoved->post();
    } else {
        QryNmNoved->edit();
        set("can_nove", Variant(days));
        QryNmNoved->post();
    }
    CdsSubTran->emptyDataSet();
}

} // namespace varnel
