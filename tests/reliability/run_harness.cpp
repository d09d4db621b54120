#include "tests/reliability/run_harness.h"

#include "engine/dtm_nmdphdn.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/ugnproce.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/local_dataset.h"
#include "host/data/remote_connection.h"
#include "host/framework/qbe_control.h"
#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "process/frm_nmdphdn.h"
#include "resources/schema_installer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace varnel::test {

namespace {

const QString kHourPrefix = QStringLiteral("Docentes - Asignatura ");
const QString kSubsidyText = QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE");

QDate dateOf(const QVariant& v) {
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

void SchoolDbTest::SetUp() {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    QSqlDatabase db = ctx().db();
    installSchema(db, ctx().driver());
    installSchoolCompany(ctx(), 1);
    installSchoolCompany(ctx(), 2);
}

InProcessRun::InProcessRun(const DbContext& ctx, int company)
    : InProcessRun(ctx.settings(), company) {}

InProcessRun::InProcessRun(const ConnectionSettings& s, int company) {
    Ugnproce::resetLoginGlobals();
    Ugnproce::gStProtocolo = s.driver;
    Ugnproce::gStDriver = s.driver;
    Ugnproce::gStAliasCnx = s.database;
    Ugnproce::gStParSrv = s.server;
    Ugnproce::gStParUsu = s.user;
    Ugnproce::gStParPas = s.password;
    Ugnproce::gStParEmp = QString::number(company);
    Ugnproce::gStCodiUsua = QStringLiteral("ADMIN");
    Ugnproce::gInSessionID = 77;
    m_module = std::make_unique<TDtmNmDphdn>();
    m_library = std::make_unique<TDtmGnLibre>();
    m_form.reset(TFrmFormaProcesos::create<TFrmNmDphdn>(*m_module, *m_library));
}

InProcessRun::~InProcessRun() {
    m_form.reset();
    m_library.reset();
    m_module.reset();
    Ugnproce::resetLoginGlobals();
    application().setTag(0);
}

void InProcessRun::setTeachersAtOnce(bool on) {
    auto* server = dynamic_cast<DataServer*>(&m_form->DCOMCnction->appServer());
    ASSERT_NE(server, nullptr);
    server->setItemsAtOnce(on);
}

RunOutcome InProcessRun::run(const QDate& processDate, const RunOptions& options) {
    m_form->EdtFecProc->setText(dateToStr(fromQDate(processDate)));
    m_form->CBxNroSema->setCurrentText(QString::number(options.weeks));
    m_form->ChkValSema->setChecked(options.validateWeeks);
    m_form->ChkPagStra->setChecked(options.subsidy);
    m_messages->clearShown();
    RunOutcome out;
    try {
        m_form->VLDBQbe1->clearCriteria();
        m_form->VLDBQbe1->executeScripted();
    } catch (const std::exception& e) {
        out.end = RunOutcome::End::Error;
        out.messages << QString::fromUtf8(e.what());
        return out;
    }
    m_messages->clearShown();
    // As the button runs it: an error that ends the run goes to the error display.
    m_form->BitBtnAcepta->click();
    for (const ShownMessage& m : m_messages->shown()) {
        out.messages << m.text;
        if (m.kind == MessageKind::Error)
            out.end = RunOutcome::End::Error;
        else if (out.end == RunOutcome::End::None && m.text == "Proceso Terminado Exitosamente")
            out.end = RunOutcome::End::Success;
        else if (out.end == RunOutcome::End::None && m.text == "Proceso Terminado con Errores")
            out.end = RunOutcome::End::WithErrors;
    }
    LocalDataset& list = m_library->CdsRptErrores;
    // A run that ended before it opened the log leaves the list closed.
    for (list.active() ? list.first() : void(); list.active() && !list.eof(); list.next())
        out.log << list.fieldByName(QStringLiteral("TXT_ERRO")).asString();
    return out;
}

QString NoveltyRow::text(bool withQuantity) const {
    QString quantityAndRest = rest;
    if (!withQuantity)
        quantityAndRest = rest.section(u'|', 1);
    return QStringLiteral("%1 %2 concept %3 paid %4 real %5 %6 '%7' %8 | %9")
        .arg(QString::number(employee, 'f', 0), contract)
        .arg(conceptCode)
        .arg(paid.toString(Qt::ISODate), real.toString(Qt::ISODate), type, observation, state,
             quantityAndRest);
}

std::vector<NoveltyRow> readNovelties(const DbContext& ctx) {
    QSqlQuery q(ctx.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT rmt_nove, cod_empl, nro_cont, cod_conc, fec_pago, fec_real, tip_nove, "
            "obs_erva, est_nove, can_nove, sec_conc, val_cuot, num_cuot, val_tota, sal_nove, "
            "for_vaca, for_pri1, for_pri2, for_cesa, cod_ccos, cod_terc, abr_apli, sec_apli, "
            "act_usua, act_esta, CAS_CONT, cod_empr FROM NM_NOVED")))
        throw std::runtime_error(q.lastError().text().toStdString());
    std::vector<NoveltyRow> rows;
    while (q.next()) {
        NoveltyRow r;
        r.id = q.value(0).toLongLong();
        r.employee = q.value(1).toDouble();
        r.contract = q.value(2).toString().trimmed();
        r.conceptCode = q.value(3).toInt();
        r.paid = dateOf(q.value(4));
        r.real = dateOf(q.value(5));
        r.type = q.value(6).toString().trimmed();
        r.observation = q.value(7).toString().trimmed();
        r.state = q.value(8).toString().trimmed();
        QStringList rest;
        for (int i = 9; i < 27; ++i) {
            const QVariant v = q.value(i);
            rest << (v.isNull() ? QStringLiteral("null")
                     : v.typeId() == QMetaType::Double || i == 9 || i == 11
                         ? QString::number(v.toDouble(), 'g', 12)
                         : v.toString().trimmed());
        }
        r.rest = rest.join(u'|');
        rows.push_back(std::move(r));
    }
    return rows;
}

QStringList noveltyTexts(const std::vector<NoveltyRow>& rows, bool ignoreKeptQuantities) {
    QStringList out;
    for (const NoveltyRow& r : rows)
        out << r.text(!(ignoreKeptQuantities && r.observation == kSubsidyText &&
                        r.state != QLatin1String("D")));
    out.sort();
    return out;
}

QString listDifference(const QStringList& expected, const QStringList& actual) {
    QString out;
    for (const QString& e : expected)
        if (!actual.contains(e))
            out += QStringLiteral("\n  only expected: ") + e;
    for (const QString& a : actual)
        if (!expected.contains(a))
            out += QStringLiteral("\n  only actual:   ") + a;
    if (out.isEmpty() && expected != actual)
        out = QStringLiteral("\n  the same rows, a different number of times");
    return out;
}

QStringList untouchableRowsChanged(const School& school, const RunOptions& options,
                                   const std::vector<NoveltyRow>& before,
                                   const std::vector<NoveltyRow>& after) {
    const QDate P = school.processDate();
    const int subsidyConcept = school.hasSubsidyConcept ? kSubsidyConcept : 0;
    QStringList changed;
    for (const NoveltyRow& b : before) {
        const Teacher* teacher = nullptr;
        for (const Teacher& t : school.teachers)
            if (t.id == b.employee && t.contract == b.contract)
                teacher = &t;
        const bool processed =
            teacher && !(teacher->hasContract && (teacher->state == QLatin1String("I") ||
                                                  teacher->state == QLatin1String("R")));
        bool quantityFree = false;
        if (processed) {
            const bool subsidyRow = b.observation.toUpper() == kSubsidyText;
            if (subsidyRow && b.conceptCode == subsidyConcept && b.type == QLatin1String("V") &&
                b.state == QLatin1String("D") && b.paid <= P && b.real <= P)
                continue; // pending subsidy rows up to the date are replaced
            if (b.observation.startsWith(kHourPrefix) && b.paid == school.paymentDate(*teacher))
                continue; // an earlier run's hour novelty of this payment date
            quantityFree =
                subsidyRow && options.subsidy && b.conceptCode == subsidyConcept && b.paid == P;
        }
        const auto same = std::find_if(after.begin(), after.end(), [&](const NoveltyRow& a) {
            return a.id == b.id && a.text(!quantityFree) == b.text(!quantityFree);
        });
        if (same == after.end())
            changed << b.text();
    }
    return changed;
}

} // namespace varnel::test
