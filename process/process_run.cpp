#include "process/frm_nmdphdn.h"
#include "process/progress_window.h"

#include "engine/dtm_nmdphdn.h"
#include "engine/explanation.h"
#include "process/explanation_output.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/messages.h"
#include "host/core/ugnproce.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/local_dataset.h"
#include "host/framework/db_grid.h"
#include "host/framework/qbe_control.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varnel {

namespace {

const QString kValidating = QStringLiteral("Validando Horario Docentes para Novedades");

// The progress window lets window messages through. A second run inside the first, another
// selection or company, or a click in the grid would move the teacher list under it: those
// controls stay off until the run ends. The focus then goes to Accept, not to the control that
// took it when Accept went off (Cancel, where Enter would close the window).
class RunLock {
public:
    RunLock(QPushButton* accept, std::initializer_list<QWidget*> others)
        : m_accept(accept) {
        for (QWidget* control : others)
            m_controls.push_back({control, control->isEnabled()});
        m_controls.push_back({accept, accept->isEnabled()});
        for (const auto& entry : m_controls)
            entry.first->setEnabled(false);
    }
    ~RunLock() {
        for (const auto& [control, wasEnabled] : m_controls)
            if (control)
                control->setEnabled(wasEnabled);
        // Also while the progress window has it: the form's window gets it back on Accept.
        if (m_accept && m_accept->isEnabled())
            m_accept->setFocus(Qt::OtherFocusReason);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    QPointer<QPushButton> m_accept;
    std::vector<std::pair<QPointer<QWidget>, bool>> m_controls;
};

// Two runs of one company at once would each read what the other is writing: the second is
// refused while the first goes on, whichever program or machine started it.
class ProcessClaim {
public:
    ProcessClaim(DataServer* server, const QString& program, int16_t company)
        : m_server(server)
        , m_program(program)
        , m_company(company) {
        if (m_server && !m_server->beginProcess(m_program, m_company))
            throw Exception(
                QStringLiteral("Ya hay un proceso en curso para la empresa %1").arg(m_company),
                ErrorKind::InvalidOperation);
    }
    ~ProcessClaim() {
        if (!m_server)
            return;
        try {
            m_server->endProcess(m_program, m_company);
        } catch (const std::exception&) {
            // The session's end lets go of it.
        }
    }
    ProcessClaim(const ProcessClaim&) = delete;
    ProcessClaim& operator=(const ProcessClaim&) = delete;

private:
    DataServer* m_server;
    QString m_program;
    int16_t m_company;
};

// Closes the progress window however the run ends; its owner's pointer destroys it after.
struct ProgressCloser {
    TFrmProgress* window;
    ~ProgressCloser() { window->Finalizar(); }
};

// What the module's datasets read inside a rolled-back run may show rows that no longer exist;
// a lookup that found them open would skip its round trip. The teacher list and the company's
// subsidy concept are not written by the run and stay.
void forgetReadsOfPreview(TDtmNmDphdn& module) {
    for (Dataset* dataset : module.datasets())
        if (dataset != module.QryNmDhodo && dataset != module.QryNmParco &&
            qobject_cast<SClientDataSet*>(dataset))
            dataset->close();
}

QString errorText(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->message();
    return QString::fromUtf8(e.what());
}

} // namespace

void TFrmNmDphdn::BitBtnAceptaClick(QObject*) {
    TDtmNmDphdn& module = *m_module;
    TDtmGnLibre& library = *m_library;
    if (!module.QryNmDhodo->active())
        throw Exception(QStringLiteral("No ha Seleccionado los Docentes a Procesar: use el botón "
                                       "de Selección antes de Aceptar."),
                        ErrorKind::InvalidOperation);

    // A close asked for while the run went on happens once the run is over, however it ends.
    m_running = true;
    const auto closeIfAsked = qScopeGuard([this] {
        m_running = false;
        if (std::exchange(m_closeAfterRun, false))
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    auto* server = dynamic_cast<DataServer*>(&DCOMCnction->appServer());
    const bool preview = ChkVistaPrevia->isChecked();
    std::optional<RunRegister> outcome;
    std::optional<RunResult> ran;
    struct ForgetAfterPreview {
        TDtmNmDphdn& module;
        bool preview;
        ~ForgetAfterPreview() {
            if (preview)
                forgetReadsOfPreview(module);
        }
    } forget{module, preview};

    // Who hears the run's decisions: the file or the terminal asked for, and the window's
    // "Detalle" when someone sees the window. Nobody else: the steps then record nothing.
    TeacherExplainer explainer;
    std::unique_ptr<ExplanationFile> explanationFile;
    struct TerminalSink : ExplanationSink {
        TFrmNmDphdn& form;
        explicit TerminalSink(TFrmNmDphdn& f)
            : form(f) {}
        void teacher(const TeacherExplanation& t) override {
            emit form.teacherExplained(explanationText(t));
        }
    } terminal(*this);
    if (m_explainFile == QLatin1String("-"))
        explainer.addSink(&terminal);
    else if (!m_explainFile.isEmpty()) {
        explanationFile = ExplanationFile::open(m_explainFile, *QryGnEmpre, Ugnproce::gStCodiUsua,
                                                Ugnproce::gStNombProg, preview);
        explainer.addSink(explanationFile.get());
    }
    for (ExplanationSink* sink : m_explanationSinks)
        explainer.addSink(sink);
    m_explanations.reset();
    std::unique_ptr<ExplanationSpool> spool;
    if (isVisible()) {
        spool = std::make_unique<ExplanationSpool>();
        explainer.addSink(spool.get());
    }
    if (explainer.hasSinks()) {
        m_explainer = &explainer;
        module.setTrace(&explainer);
    }
    const auto stopExplaining = qScopeGuard([this, &module] {
        m_explainer = nullptr;
        module.setTrace(nullptr);
    });
    {
        const RunLock lock(BitBtnAcepta, {BitBtnErrores, BitBtnRegistro, cmbEmpresa, VLDBQbe1,
                                          DBGNmDhodo, ChkVistaPrevia});
        const ProcessClaim claim(server, Ugnproce::gStNombProg, application().companyCode());
        // A preview is one transaction over every statement of the run, the library's own
        // connection included, rolled back at the end. A real run commits each teacher: a
        // failed statement still undoes only itself, and a crash loses at most the teacher in
        // progress, without a commit for every statement.
        UnitOfWork work(server,
                        preview  ? WorkPolicy::RollbackAtEnd
                        : server ? WorkPolicy::CommitPerItem
                                 : WorkPolicy::None,
                        {&library.DBGnLibre});
        RunResult result = runTeachers();
        result.preview = preview;
        // The rows of a preview are gone once it is rolled back: its register is read now. A
        // real run's is read when someone asks for it.
        if (preview)
            outcome = RunRegister::collect(*DCOMCnction, result);
        else
            ran = std::move(result);
        work.finish();
    }
    if (explanationFile)
        explanationFile->commit();
    m_explanations = std::move(spool);
    m_register = std::move(outcome);
    m_registerToRead = std::move(ran);
    BitBtnRegistro->setEnabled(true);

    if (gBoError) {
        showMessage(QStringLiteral("Proceso Terminado con Errores"));
        BitBtnErrores->setEnabled(true);
    } else {
        BitBtnErrores->setEnabled(false);
        showInformation(QStringLiteral("Proceso Terminado Exitosamente"));
    }
}

bool TFrmNmDphdn::teacherAtOnce(DataServer* server, RunResult& result) {
    if (!server || !server->canRetryItems())
        return false;
    TDtmNmDphdn& module = *m_module;
    server->beginItem();
    TDtmNmDphdn::TeacherDone done;
    QString state;
    try {
        done = module.teacherAtOnce(*server, &state);
    } catch (const std::exception&) {
        // Undone and done again statement by statement, for the outcome of each statement:
        // what it logs and what of the teacher stays.
        server->retryItem();
        module.CdsSubTran->emptyDataSet();
        if (m_explainer)
            m_explainer->discardAttempt();
        return false;
    }
    switch (done) {
    case TDtmNmDphdn::TeacherDone::Inactive:
        refuseInactive(result, state);
        break;
    case TDtmNmDphdn::TeacherDone::Ended:
        refuseEnded(result, module.assignmentEndedBeforeTheMonth());
        break;
    case TDtmNmDphdn::TeacherDone::Processed:
        result.teachers.push_back(processedTeacher());
        break;
    }
    return true;
}

void TFrmNmDphdn::refuseInactive(RunResult& result, const QString& state) {
    gBoError = true;
    ++result.inactive;
    const QString message = QStringLiteral("El Empleado no se encuentra activo");
    m_library->GrabarLogCli(
        Variant(m_module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat()), message);
    if (m_explainer)
        m_explainer->inactive(state, message);
}

void TFrmNmDphdn::refuseEnded(RunResult& result, const QString& message) {
    // Nothing of that earlier month is touched, its subsidy included.
    gBoError = true;
    ++result.failed;
    m_library->GrabarLogCli(
        Variant(m_module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat()), message);
    if (m_explainer)
        m_explainer->ended(message);
}

RunResult::Teacher TFrmNmDphdn::processedTeacher() const {
    // The texts as the list holds them: a run of many teachers keeps no copy of each.
    const SClientDataSet& teachers = *m_module->QryNmDhodo;
    const auto text = [&](const char* name) {
        return teachers.fieldByName(QLatin1String(name)).value().toString();
    };
    return {teachers.fieldByName(QStringLiteral("COD_EMPL")).asFloat(), text("NRO_CONT"),
            text("DtfNmbEmpleado"), text("DtfApeEmpleado"), gDtFecPago};
}

RunResult TFrmNmDphdn::runTeachers() {
    using namespace Ugnproce;
    TDtmNmDphdn& module = *m_module;
    TDtmGnLibre& library = *m_library;
    SClientDataSet& teachers = *module.QryNmDhodo;
    auto* server = dynamic_cast<DataServer*>(&DCOMCnction->appServer());
    RunResult result;
    result.company = application().companyCode();

    if (ChkValSema->isChecked()) {
        const DateParts month = decodeDate(strToDate(EdtFecProc->text()));
        SClientDataSet& weeks = *module.QryNmSemhn;
        weeks.close();
        weeks.paramByName(QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(application().companyCode());
        weeks.paramByName(QStringLiteral("PSM_MES_PERI")).setAsSmallInt(int16_t(month.month));
        weeks.paramByName(QStringLiteral("PSM_ANO_PERI")).setAsSmallInt(int16_t(month.year));
        weeks.open();
    }
    gBoError = false;
    library.InicLog();
    GnLogCleanup::LimpiarLogErrores(*DCOMCnction, application().companyCode(), gInSessionID,
                                    gStCodiUsua, gStNombProg);

    const std::unique_ptr<TFrmProgress> progress(new TFrmProgress(this));
    const ProgressCloser closer{progress.get()};
    m_progress = progress.get();
    const int total = teachers.recordCount();
    result.selected = total;
    result.teachers.reserve(size_t(total));
    progress->Inicializar(total);
    progress->setTituloProgreso(kValidating);
    teachers.first();
    module.CdsSubTran->emptyDataSet();
    if (m_explainer)
        if (const std::optional<TDateTime> P = tryStrToDateTime(EdtFecProc->text()))
            module.readDayKinds(*P);
    // The emptied log is kept whatever a teacher's retry undoes.
    if (server)
        server->itemDone();
    // What the run reads and never writes (contracts, calendars, periods, categories) is read
    // once for the teachers that go at once.
    struct ReadsOfRun {
        TDtmNmDphdn& module;
        explicit ReadsOfRun(TDtmNmDphdn& m)
            : module(m) {
            module.beginTeachersAtOnce();
        }
        ~ReadsOfRun() { module.endTeachersAtOnce(); }
    } readsOfRun(module);
    while (!teachers.eof()) {
        if (progress->gBoCancel) {
            result.cancelled = true;
            break;
        }
        const double code = teachers.fieldByName(QStringLiteral("COD_EMPL")).asFloat();
        emit teacherStarted(++result.processed, total, code);

        // A teacher without an end date is paid at the process date; day 0 would
        // otherwise win as the earlier date.
        const TDateTime P = strToDateTime(EdtFecProc->text());
        result.processDate = P;
        const Field& end = teachers.fieldByName(QStringLiteral("FEC_VENC"));
        gDtFecPago = P;
        if (!end.isNull() && end.asDateTime() < P)
            gDtFecPago = end.asDateTime();
        if (m_explainer)
            m_explainer->beginTeacher(
                code, teachers.fieldByName(QStringLiteral("NRO_CONT")).asString(),
                teachers.fieldByName(QStringLiteral("DtfNmbEmpleado")).asString(),
                teachers.fieldByName(QStringLiteral("DtfApeEmpleado")).asString(), P, gDtFecPago,
                gDtFecPago != P);

        if (!teacherAtOnce(server, result)) {
            SClientDataSet& contract = *module.QryNmContr;
            const QString nroCont = teachers.fieldByName(QStringLiteral("NRO_CONT")).asString();
            contract.close();
            contract.paramByName(QStringLiteral("PSM_COD_EMPR"))
                .setAsSmallInt(application().companyCode());
            contract.paramByName(QStringLiteral("PFL_COD_EMPL")).setAsFloat(code);
            contract.paramByName(QStringLiteral("PST_NRO_CONT")).setAsString(nroCont);
            contract.open();

            const QString state = contract.fieldByName(QStringLiteral("IND_ACTI")).asString();
            if (state == QLatin1String("I") || state == QLatin1String("R")) {
                refuseInactive(result, state);
            } else if (const QString ended = module.assignmentEndedBeforeTheMonth();
                       !ended.isEmpty()) {
                refuseEnded(result, ended);
            } else {
                result.teachers.push_back(processedTeacher());
                try {
                    module.BorrarSubsidioTransporte();
                    module.NovedadDocente();
                } catch (const std::exception& e) {
                    gBoError = true;
                    ++result.failed;
                    library.GrabarLogCli(Variant(code), errorText(e));
                    if (m_explainer)
                        m_explainer->failed(errorText(e));
                }
                if (ChkPagStra->isChecked())
                    module.GrabarSubsidioTransporte();
            }
            if (server)
                server->itemDone(); // nothing outside a per-teacher unit of work
        }
        if (m_explainer)
            m_explainer->endTeacher();
        progress->Siguiente(kValidating);
        teachers.next();
    }
    if (result.processDate == 0 && !EdtFecProc->text().isEmpty())
        result.processDate = tryStrToDateTime(EdtFecProc->text()).value_or(0);
    return result;
}

} // namespace varnel
