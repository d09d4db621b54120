/*
 * Runs the process window against a test database inside the test's own process and compares what
 * the runs leave in the novelty table. InProcessRun logs in, builds the two data modules and the
 * form, and turns a click of Accept into a RunOutcome taken from the messages shown and the error
 * list. readNovelties reads NM_NOVED back and noveltyTexts makes sorted texts of it, which
 * runThreeSteps records after each step and stepsDifference compares. The last functions judge one
 * run by its rows, with the School saying what that run could touch. The login values are globals,
 * so the destructor resets them once the form and modules are gone.
 */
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
#include "tests/support/demo_login.h"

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

// The final blank belongs to the prefix. Texts read back are trimmed, so untouchableRowsChanged
// appends a blank before it compares.
const QString kHourPrefix = QStringLiteral("Docentes - Asignatura ");
const QString kSubsidyText = QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE");

// Cuts the value's text to ten characters, so a date and a date with a time read alike:
// "2026-04-30T00:00:00" gives 30 April 2026. A null column gives a null QDate.
QDate dateOf(const QVariant& v) {
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

void prepareSchoolDatabase(const DbContext& ctx) {
    QSqlDatabase db = ctx.db();
    installSchema(db, ctx.driver());
    installSchoolCompany(ctx, 1);
    installSchoolCompany(ctx, 2);
}

void SchoolDbTest::SetUp() {
    DbTest::SetUp();
    // A skip or a fatal assertion returns only from the function it stands in, so the base SetUp
    // can come back without a database to work on. Each level has to look before it goes on.
    if (IsSkipped() || HasFatalFailure())
        return;
    prepareSchoolDatabase(ctx());
}

void SchoolInstalledAgainTest::SetUp() {
    SchoolDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The setting is stored with the table, so it has to wait until SchoolDbTest::SetUp has
    // created NM_DHODO.
    if (backend() == Backend::Postgres)
        ctx().exec(QStringLiteral("ALTER TABLE NM_DHODO SET (autovacuum_enabled = false)"));
}

InProcessRun::InProcessRun(const DbContext& ctx, int company)
    : InProcessRun(ctx.settings(), company) {}

// The login comes first and the form last, because the form is created with references to both
// modules, which must already exist.
InProcessRun::InProcessRun(const ConnectionSettings& s, int company) {
    loginWith(s, company);
    Ugnproce::gStCodiUsua = QStringLiteral("ADMIN");
    Ugnproce::gInSessionID = 77;
    m_module = std::make_unique<TDtmNmDphdn>();
    m_library = std::make_unique<TDtmGnLibre>();
    m_form.reset(TFrmFormaProcesos::create<TFrmNmDphdn>(*m_module, *m_library));
}

// Takes things down in the reverse order of the constructor: the form refers to the modules, so it
// goes before them, and the login globals are reset last.
InProcessRun::~InProcessRun() {
    m_form.reset();
    m_library.reset();
    m_module.reset();
    Ugnproce::resetLoginGlobals();
    application().setTag(0);
}

void InProcessRun::setTeachersAtOnce(bool on) {
    auto* server = dynamic_cast<DataServer*>(&m_form->DCOMCnction->appServer());
    // On another kind of server the cast gives null. The assertion then records a fatal failure
    // and leaves only this method, so the caller still runs on, with the mode unchanged.
    ASSERT_NE(server, nullptr);
    server->setItemsAtOnce(on);
}

void InProcessRun::explainTo(ExplanationSink* sink) {
    m_form->addExplanationSink(sink);
}

// Goes through the form's own controls, so a run depends on their state: all four options are set
// on each call, because the window is reused and would otherwise keep those of the run before. An
// exception from the teacher selection ends the call as Error before Accept is clicked.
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
    // Drops what the selection showed, so that the outcome is judged only by messages of the run
    // itself.
    m_messages->clearShown();
    // As the button runs it: an error that ends the run goes to the error display.
    m_form->BitBtnAcepta->click();
    for (const ShownMessage& m : m_messages->shown()) {
        out.messages << m.text;
        // An error message decides the outcome wherever it stands in the list: after a success
        // text it overrides Success, and before one it keeps the end from being None, so the text
        // no longer counts. With neither an error nor a known closing text the end stays None.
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
    // The quantity is the first field of rest, so section from 1 drops just that: "2|1|null"
    // becomes "1|null". This relies on readNovelties putting can_nove first.
    if (!withQuantity)
        quantityAndRest = rest.section(u'|', 1);
    return QStringLiteral("%1 %2 concept %3 paid %4 real %5 %6 '%7' %8 | %9")
        .arg(QString::number(employee, 'f', 0), contract)
        .arg(conceptCode)
        .arg(paid.toString(Qt::ISODate), real.toString(Qt::ISODate), type, observation, state,
             quantityAndRest);
}

// Reads the rows of all companies and in no set order; noveltyTexts sorts them before they are
// compared. A failed query throws instead of passing for an empty table.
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
        // Columns 9 to 26 are the ones without a field of their own, from can_nove to cod_empr. A
        // column added to the query's end needs a higher bound here, or it is never compared.
        for (int i = 9; i < 27; ++i) {
            const QVariant v = q.value(i);
            // Null is written as a word to keep it apart from an empty text. Columns 9 and 11 are
            // made numbers whatever type the driver reports, so "2.00" and 2 both read "2".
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

// Looks up each text in the other list, so order and repetition go unnoticed by the two loops. For
// a, a, b against a, b, b both find nothing, and the last check reports the difference in counts.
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

namespace {

// One line of every contract changes its hours. PostgreSQL writes the changed row anew, so its
// lines are no longer stored in the order of their keys.
void editTimetable(const DbContext& ctx) {
    // The smallest RMT_HORA of each company, employee and contract picks one line per contract.
    // COALESCE makes a null hour count as 0, so that line gets 1 instead of staying null.
    ctx.exec(QStringLiteral(
        "UPDATE NM_DDHOD SET INT_DIUR = COALESCE (INT_DIUR, 0) + 1 WHERE RMT_HORA IN (SELECT "
        "MIN (RMT_HORA) FROM NM_DDHOD GROUP BY COD_EMPR, COD_EMPL, NRO_CONT)"));
}

} // namespace

std::vector<RunStep> runThreeSteps(const DbContext& ctx, const School& school,
                                   bool teachersAtOnce) {
    const QDate P = school.processDate();
    installSchool(ctx, school);
    std::vector<RunStep> steps;
    // One window serves all three runs, so whatever it keeps from one run to the next is part of
    // what is tested.
    InProcessRun window(ctx);
    window.setTeachersAtOnce(teachersAtOnce);
    const auto take = [&](const char* name, const RunOutcome& out) {
        steps.push_back({name, noveltyTexts(readNovelties(ctx)), out.messages, out.log});
    };
    // The run is an argument of take, so it has finished before take reads the novelty table.
    take("the run", window.run(P, school.first));
    editTimetable(ctx);
    take("the run after the timetable edit", window.run(P, school.second));
    take("its rerun", window.run(P, school.second));
    return steps;
}

QString stepsDifference(const std::vector<RunStep>& expected, const std::vector<RunStep>& actual,
                        const char* expectedName, const char* actualName) {
    QString out;
    // Steps are paired by position, up to the end of the shorter list.
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        const auto differ = [&](const char* what, const QStringList& a, const QStringList& b) {
            // All five texts go into one arg call, so a percent sign within a row's text is not
            // taken for a place to fill.
            if (a != b)
                out += QStringLiteral("\n%1: %2 differ (expected %3, actual %4):%5")
                           .arg(QLatin1String(expected[i].name), QLatin1String(what),
                                QLatin1String(expectedName), QLatin1String(actualName),
                                listDifference(a, b));
        };
        differ("the novelties", expected[i].rows, actual[i].rows);
        differ("the messages", expected[i].messages, actual[i].messages);
        differ("the error logs", expected[i].log, actual[i].log);
    }
    return out;
}

namespace {

// The teacher of the row's contract when the run processes it: an active contract (or none)
// and a payment date within the month.
const Teacher* processedTeacher(const School& school, const NoveltyRow& row) {
    // The first teacher with the row's id and contract decides. The pointer leads into
    // school.teachers and lasts no longer than that list; null means that the run leaves the row
    // alone.
    for (const Teacher& t : school.teachers) {
        if (t.id != row.employee || t.contract != row.contract)
            continue;
        // The state counts only when there is a contract row; without one the teacher is processed
        // whatever state says.
        const bool inactive =
            t.hasContract && (t.state == QLatin1String("I") || t.state == QLatin1String("R"));
        // With a process date of 30 April, an assignment that ended on 20 March has its payment
        // date there, before 1 April, so the teacher is passed over.
        if (inactive || school.paymentDate(t) < school.monthStart())
            return nullptr;
        return &t;
    }
    return nullptr;
}

// Without the concept the code is 0, so subsidy rows are then looked for under concept 0.
int subsidyConceptOf(const School& school) {
    return school.hasSubsidyConcept ? kSubsidyConcept : 0;
}

// A subsidy row that the run's deletion takes: pending, of the subsidy concept, up to the date.
bool pendingSubsidy(const School& school, const NoveltyRow& row) {
    const QDate P = school.processDate();
    // The observation is compared in capitals, so its case does not matter. Both dates have to lie
    // within the process date; one later date is enough to keep the row.
    return row.observation.toUpper() == kSubsidyText &&
           row.conceptCode == subsidyConceptOf(school) && row.type == QLatin1String("V") &&
           row.state == QLatin1String("D") && row.paid <= P && row.real <= P;
}

} // namespace

QStringList untouchableRowsChanged(const School& school, const RunOptions& options,
                                   const std::vector<NoveltyRow>& before,
                                   const std::vector<NoveltyRow>& after) {
    const QDate P = school.processDate();
    const int subsidyConcept = subsidyConceptOf(school);
    QStringList changed;
    for (const NoveltyRow& b : before) {
        // For a row without a processed teacher the exemptions below are skipped, and it must come
        // through with its quantity too.
        const Teacher* teacher = processedTeacher(school, b);
        bool quantityFree = false;
        if (teacher) {
            const bool subsidyRow = b.observation.toUpper() == kSubsidyText;
            if (pendingSubsidy(school, b))
                continue; // pending subsidy rows up to the date are replaced
            // The texts are read without trailing blanks: a null subject's ends in the prefix.
            if ((b.observation + u' ').startsWith(kHourPrefix) &&
                b.paid == school.paymentDate(*teacher))
                continue; // an earlier run's hour novelty of this payment date
            // Pending rows have already been passed over, so this concerns subsidy rows in another
            // state: a run with the subsidy may recount their quantity, but nothing else in them.
            quantityFree =
                subsidyRow && options.subsidy && b.conceptCode == subsidyConcept && b.paid == P;
        }
        // The id must match as well as the text, so a row deleted and written again with the same
        // contents counts as changed.
        const auto same = std::find_if(after.begin(), after.end(), [&](const NoveltyRow& a) {
            return a.id == b.id && a.text(!quantityFree) == b.text(!quantityFree);
        });
        if (same == after.end())
            changed << b.text();
    }
    return changed;
}

QStringList pendingSubsidiesLeft(const School& school, const RunOptions& options,
                                 const std::vector<NoveltyRow>& after) {
    std::map<std::pair<double, QString>, QStringList> pending;
    for (const NoveltyRow& a : after)
        if (processedTeacher(school, a) && pendingSubsidy(school, a))
            pending[{a.employee, a.contract}] << a.text();
    QStringList left;
    // With the subsidy one row per contract is expected, without it none. Two rows where one is
    // allowed are both listed, since nothing here tells the run's own row from the one left over.
    for (const auto& [contract, rows] : pending)
        if (rows.size() > (options.subsidy ? 1 : 0))
            left << rows;
    return left;
}

} // namespace varnel::test
