#pragma once

#include "engine/process_inputs.h"
#include "host/framework/process_form.h"
#include "host/runtime/date_time.h"
#include "process/run_register.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

class DataServer;
class ExplanationSink;
class ExplanationSpool;
class TeacherExplainer;
class SClientDataSet;
class TDBGrid;
class TDtmGnLibre;
class TDtmNmDphdn;
class TFrmProgress;
class TVlFecha;

// The process window: the process date, the number of weeks, the two options, the teacher
// list narrowed by the query-by-example control, Accept (the run) and the errors button.
// The engine reads the inputs through ProcessInputs, from the controls as they stand.
// Create it with TFrmFormaProcesos::create<TFrmNmDphdn>(module, library) once both data modules
// exist; it uses them until it is destroyed.
// With "Solo vista previa" ticked a run computes and logs everything as a real run does and
// then undoes every table it touched; its register still shows what it would have written.
class TFrmNmDphdn : public TFrmFormaProcesos, public ProcessInputs {
    Q_OBJECT
    // The last complete run's register as CSV; empty before the first (for a host that knows
    // the form by its names only).
    Q_PROPERTY(QByteArray registerCsv READ registerCsv)
    // The entries of the error list as the error report prints them, without their formatting.
    Q_PROPERTY(QStringList errorEntries READ errorEntries)
    // Where the next runs explain each teacher's pay: a .txt, .csv or .pdf file (replaced when
    // the run ends), "-" for the signal teacherExplained, empty for nowhere.
    Q_PROPERTY(QString explainFile READ explainFile WRITE setExplainFile)
public:
    TFrmNmDphdn(TDtmNmDphdn& module, TDtmGnLibre& library, QWidget* parent = nullptr);
    ~TFrmNmDphdn() override;

    void FormCreate(QObject* Sender) override;
    void cmbEmpresaChange(QObject* Sender) override;
    // The run over every teacher of the list. An error of one teacher is logged and the run
    // goes on; any other error ends it (the progress window closed) and is raised. Raises
    // InvalidOperation when no teachers are selected (none yet, or the company changed).
    void BitBtnAceptaClick(QObject* Sender) override;
    void EdtFecProcChange(QObject* Sender);
    void VlFecProcClick(QObject* Sender);
    // Raise when the date box is empty or holds no date: the selection dialog stays closed.
    void VLDBQbe1Click(QObject* Sender);
    // Raises, after putting "1" back, unless the text is exactly "1" to "5".
    void CBxNroSemaExit(QObject* Sender);
    void BitBtnErroresClick(QObject* Sender);
    // Shows the last complete run's register through the report presenter.
    void BitBtnRegistroClick(QObject* Sender);

    // One more listener to the next runs' explanations, as each teacher ends (not owned; null
    // removes them all).
    void addExplanationSink(ExplanationSink* sink);
    QString explainFile() const { return m_explainFile; }
    void setExplainFile(const QString& path) { m_explainFile = path; }
    // The explanation of the teacher the grid stands on, from the last run the window showed,
    // in the report preview ("Detalle"). Raises when the run did not reach that teacher.
    void DBGNmDhodoDblClick(QObject* Sender);
    // The same for a teacher by code and contract.
    void showExplanation(double codEmpl, const QString& nroCont);

    // A run goes on: closing the form asks the progress window's cancel question instead.
    bool running() const { return m_running; }

    // The last complete run (to its end or a cancel); null before the first. A real run's is
    // read from the database at the first call; throws Exception with the server's text.
    const RunRegister* lastRegister() const;
    QByteArray registerCsv() const;
    QStringList errorEntries() const;

    // ProcessInputs
    QString processDateText() const override;
    QString weeksText() const override;
    bool validateWeeks() const override;
    bool payTransportSubsidy() const override;
    TDateTime paymentDate() const override { return gDtFecPago; }
    void setRecordCountCaption(const QString& caption) override;

    TDateTime gDtFecPago = 0; // payment date of the teacher being processed
    bool gBoError = false;    // something was logged during the current run

    QFrame* Panel1;
    QLabel* LblFecProc;
    QLineEdit* EdtFecProc;
    TVlFecha* VlFecProc;
    QLabel* Label1;
    QComboBox* CBxNroSema;
    QCheckBox* ChkValSema;
    QCheckBox* ChkPagStra;
    QCheckBox* ChkVistaPrevia;
    QLabel* LblCantidadRegistros;
    TDBGrid* DBGNmDhodo;
    QPushButton* BitBtnErrores;
    QPushButton* BitBtnRegistro;
    SClientDataSet* QryError;

signals:
    // The run reached a teacher: its place in the list (from 1), the list's size, COD_EMPL.
    void teacherStarted(int position, int total, double codEmpl);
    // The errors button showed the error report: its entries as errorEntries() gives them.
    void errorReportShown(const QStringList& entries);
    // With explainFile "-": a teacher's explanation as text, as the teacher ends.
    void teacherExplained(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a run goes on the form stays: a confirmed cancel stops the run after the teacher
    // in progress and the form closes once the run has ended.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The run's loop over the teacher list, inside the unit of work the caller opened.
    RunResult runTeachers();
    // The teacher the list stands on at once (its contract's refusal, or its novelties written
    // together), undone whole on any failure: whether it went through. When it did not,
    // nothing of it stays and it is to be done again statement by statement. False at once
    // where the server cannot undo an item.
    bool teacherAtOnce(DataServer* server, RunResult& result);
    // "El Empleado no se encuentra activo" logged for the teacher the list stands on; or the
    // assignment that ended before the process month.
    void refuseInactive(RunResult& result, const QString& state);
    void refuseEnded(RunResult& result, const QString& message);
    // The teacher the list stands on, for the register.
    RunResult::Teacher processedTeacher() const;

    // The explainer of the run going on, with its sinks; null when nobody listens.
    TeacherExplainer* m_explainer = nullptr;
    QString m_explainFile;
    std::vector<ExplanationSink*> m_explanationSinks;
    // The last run's explanations, for "Detalle" (kept when the window is shown).
    std::unique_ptr<ExplanationSpool> m_explanations;

    QPointer<TDtmNmDphdn> m_module;
    QPointer<TDtmGnLibre> m_library;
    mutable std::optional<RunRegister> m_register;
    // The last real run, until its register is first asked for.
    mutable std::optional<RunResult> m_registerToRead;
    QPointer<TFrmProgress> m_progress; // the run's, while it is shown
    bool m_running = false;
    bool m_closeAfterRun = false;
    bool m_shown = false;
};

} // namespace varnel
