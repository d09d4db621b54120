#include "process/frm_nmdphdn.h"
#include "process/progress_window.h"

#include "engine/dtm_nmdphdn.h"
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
    struct ForgetAfterPreview {
        TDtmNmDphdn& module;
        bool preview;
        ~ForgetAfterPreview() {
            if (preview)
                forgetReadsOfPreview(module);
        }
    } forget{module, preview};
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
        outcome = RunRegister::collect(*DCOMCnction, result);
        work.finish();
    }
    m_register = std::move(outcome);
    BitBtnRegistro->setEnabled(true);

    if (gBoError) {
        showMessage(QStringLiteral("Proceso Terminado con Errores"));
        BitBtnErrores->setEnabled(true);
    } else {
        BitBtnErrores->setEnabled(false);
        showInformation(QStringLiteral("Proceso Terminado Exitosamente"));
    }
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
    progress->Inicializar(total);
    progress->setTituloProgreso(kValidating);
    teachers.first();
    module.CdsSubTran->emptyDataSet();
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
            gBoError = true;
            ++result.inactive;
            library.GrabarLogCli(Variant(code),
                                 QStringLiteral("El Empleado no se encuentra activo"));
        } else if (const QString ended = module.assignmentEndedBeforeTheMonth(); !ended.isEmpty()) {
            // Nothing of that earlier month is touched, its subsidy included.
            gBoError = true;
            ++result.failed;
            library.GrabarLogCli(Variant(code), ended);
        } else {
            result.teachers.push_back(
                {code, nroCont,
                 trim(trim(teachers.fieldByName(QStringLiteral("DtfNmbEmpleado")).asString()) +
                      u' ' +
                      trim(teachers.fieldByName(QStringLiteral("DtfApeEmpleado")).asString())),
                 gDtFecPago});
            try {
                module.BorrarSubsidioTransporte();
                module.NovedadDocente();
            } catch (const std::exception& e) {
                gBoError = true;
                ++result.failed;
                library.GrabarLogCli(Variant(code), errorText(e));
            }
            if (ChkPagStra->isChecked())
                module.GrabarSubsidioTransporte();
        }
        if (server)
            server->itemDone(); // nothing outside a per-teacher unit of work
        progress->Siguiente(kValidating);
        teachers.next();
    }
    if (result.processDate == 0 && !EdtFecProc->text().isEmpty())
        result.processDate = tryStrToDateTime(EdtFecProc->text()).value_or(0);
    return result;
}

} // namespace varnel
