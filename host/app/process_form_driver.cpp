/*
 * Operates a process window from code as a user would: it fills the fields, clicks the buttons and
 * judges each step by the messages shown meanwhile. The usual pattern is to note the message
 * count, act, and ask for an error since that count. Controls, properties and signals are found by
 * their text names, so a renamed one shows up at run time and not when compiling. writeRegister
 * and errorEntries collect what a run left in the window, so accept comes before them.
 */
#include "process_form_driver.h"

#include "host/data/app_server.h"
#include "host/data/remote_connection.h"
#include "host/framework/process_form.h"
#include "host/framework/qbe_control.h"
#include "host/report/report_presenter.h"
#include "host/runtime/atomic_file.h"
#include "host/runtime/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace varnel {

namespace {

// Takes the entries the form hands out when its errors button has shown the report.
class EntriesReceiver : public QObject {
    Q_OBJECT
public:
    // Tells a report shown with an empty list from a signal that never came.
    bool received = false;
    QStringList entries;

public slots:
    void take(const QStringList& shown) {
        received = true;
        entries = shown;
    }
};

} // namespace

// Searches the window's whole tree by object name and type. A control with the right name but
// another type counts as missing; callers never get null.
template <class T> T* ProcessFormDriver::control(const char* name) const {
    T* widget = m_window->findChild<T*>(QLatin1String(name));
    if (!widget)
        throw Exception(QStringLiteral("La ventana del proceso no tiene el control %1")
                            .arg(QLatin1String(name)),
                        ErrorKind::NotFound);
    return widget;
}

// Looks up the controls used by the later steps at once, so an unsuitable window fails here and
// not halfway through a run. The register and errors buttons are looked up only when needed.
ProcessFormDriver::ProcessFormDriver(QWidget* window, const RunMessages& messages)
    : m_window(window)
    , m_messages(messages)
    , m_form(qobject_cast<TFrmFormaProcesos*>(window)) {
    if (!m_form)
        throw Exception(QStringLiteral("La ventana del módulo de proceso no es una forma de "
                                       "procesos"),
                        ErrorKind::NotFound);
    m_date = control<QLineEdit>("EdtFecProc");
    m_weeks = control<QComboBox>("CBxNroSema");
    m_validate = control<QCheckBox>("ChkValSema");
    m_subsidy = control<QCheckBox>("ChkPagStra");
    m_dryRun = control<QCheckBox>("ChkVistaPrevia");
    m_accept = control<QPushButton>("BitBtnAcepta");
    m_qbe = control<TVLDBQbe>("VLDBQbe1");
}

void ProcessFormDriver::selectCompany(qint16 company) {
    m_form->selectCompany(company);
}

bool ProcessFormDriver::setDateAndWeeks(const QString& date, const QString& weeks) {
    m_date->setText(date);
    // Counted after the date is set, so the result reflects only messages that come from the
    // weeks.
    const qsizetype before = m_messages.shown().size();
    m_weeks->setCurrentText(weeks);
    // Leaving the combo is where the form checks the number.
    QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
    // sendEvent delivers before it returns, so the form has handled the event by the time the
    // messages are examined; a posted event would arrive too late.
    QCoreApplication::sendEvent(m_weeks, &leave);
    return !m_messages.errorSince(before);
}

void ProcessFormDriver::setOptions(bool validateWeeks, bool subsidy, bool dryRun) {
    m_validate->setChecked(validateWeeks);
    m_subsidy->setChecked(subsidy);
    m_dryRun->setChecked(dryRun);
}

QStringList ProcessFormDriver::listColumns() const {
    QStringList columns;
    for (const QbeField& f : m_qbe->queryFields())
        columns.append(f.name);
    return columns;
}

void ProcessFormDriver::narrow(const QList<QbeCriterion>& criteria) {
    m_qbe->executeScripted(criteria);
}

const Dataset* ProcessFormDriver::teachers() const {
    return m_qbe->dataset();
}

// `slot` is text made with SLOT(). The result is false when the window has no such signal or the
// receiver no such slot.
bool ProcessFormDriver::observeTeachers(QObject* receiver, const char* slot) {
    return QObject::connect(m_window, SIGNAL(teacherStarted(int, int, double)), receiver, slot);
}

bool ProcessFormDriver::explainTo(const QString& path, QObject* receiver, const char* slot) {
    // setProperty returns true only for a property the window's class declares; for an unknown
    // name it stores a dynamic property and returns false, which here means the window cannot
    // explain.
    if (!m_window->setProperty("explainFile", path))
        return false;
    // Only "-" has the lines delivered through the signal; with any other path there is nothing to
    // connect and the result is true.
    return path != QLatin1String("-") ||
           QObject::connect(m_window, SIGNAL(teacherExplained(QString)), receiver, slot);
}

ProcessFormDriver::Run ProcessFormDriver::accept() {
    const AppServer& server = m_form->DCOMCnction->appServer();
    const qsizetype start = m_messages.shown().size();
    Run run;
    // The counters run on across runs, so the starting values are stored first and subtracted
    // after the click: 120 before and 150 after gives 30 statements for this run.
    run.statements = server.statementCount();
    run.roundTrips = server.roundTripCount();
    m_accept->click();
    run.statements = server.statementCount() - run.statements;
    run.roundTrips = server.roundTripCount() - run.roundTrips;
    run.error = m_messages.errorSince(start);
    // Without the size check, a run that showed nothing would report a message from an earlier
    // step as its own. After an error finalMessage stays empty.
    if (!run.error && m_messages.shown().size() > start)
        run.finalMessage = m_messages.shown().constLast().text;
    return run;
}

bool ProcessFormDriver::clickPresenting(QPushButton* button, report::ReportPresenter* presenter) {
    const qsizetype before = m_messages.shown().size();
    {
        // The presenter is installed for this one click only; the block ends its scope before the
        // messages are examined.
        const report::ScopedReportPresenter shown(presenter);
        button->click();
    }
    return !m_messages.errorSince(before);
}

bool ProcessFormDriver::writeRegister(const QString& path) {
    // The ending picks the format, in either case: "a.CSV" takes the window's stored data, any
    // other name gets the PDF report. False means the window showed an error; an exception means
    // it produced nothing.
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        const QByteArray csv = m_window->property("registerCsv").toByteArray();
        // A window without the property gives an empty array too, so both cases end here before a
        // file is written.
        if (csv.isEmpty())
            throw Exception(QStringLiteral("la ventana del proceso no guardó el registro del "
                                           "proceso"));
        AtomicFile::writeWhole(path, csv);
        return true;
    }
    report::PdfReportPresenter presenter(path);
    if (!clickPresenting(control<QPushButton>("BitBtnRegistro"), &presenter))
        return false;
    // The absence of an error message does not prove that a report was drawn, so the file is
    // looked for as well.
    if (!QFileInfo::exists(path))
        throw Exception(QStringLiteral("el botón de registro no escribió ningún reporte"));
    return true;
}

bool ProcessFormDriver::errorEntries(const QString& pdfPath, QStringList* entries) {
    auto* errors = control<QPushButton>("BitBtnErrores");
    // click() on a disabled button does nothing, and the failure would surface only later as a
    // missing report.
    if (!errors->isEnabled())
        throw Exception(QStringLiteral("el botón de errores quedó deshabilitado después de un "
                                       "proceso con errores"));
    // Without a file to write, the entries come from the window's error list: the report is
    // not drawn only to be thrown away.
    if (pdfPath.isEmpty()) {
        const QVariant listed = m_window->property("errorEntries");
        // Tells a window that lacks the property from one whose list is empty; an empty list is
        // accepted.
        if (!listed.isValid())
            throw Exception(QStringLiteral("la ventana del proceso no entrega las entradas de su "
                                           "lista de errores"));
        *entries = listed.toStringList();
        return true;
    }
    EntriesReceiver receiver;
    // Connected before the click, because the signal comes while the report is being shown. Qt
    // drops the connection when the local receiver is destroyed.
    if (!QObject::connect(m_window, SIGNAL(errorReportShown(QStringList)), &receiver,
                          SLOT(take(QStringList))))
        throw Exception(QStringLiteral("la ventana del proceso no entrega las entradas del "
                                       "reporte de errores"));
    report::PdfReportPresenter presenter(pdfPath);
    if (!clickPresenting(errors, &presenter))
        return false;
    // Both are required, the entries and the file; `entries` is left untouched unless this
    // succeeds.
    if (!receiver.received || !QFileInfo::exists(pdfPath))
        throw Exception(QStringLiteral("el botón de errores no mostró ningún reporte"));
    *entries = receiver.entries;
    return true;
}

} // namespace varnel

#include "process_form_driver.moc"
