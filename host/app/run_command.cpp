#include "run_command.h"

#include "command_output.h"
#include "database_url.h"
#include "date_words.h"
#include "exit_codes.h"
#include "host_login.h"
#include "password_prompt.h"
#include "process_module.h"
#include "terminal_output.h"
#include "where_criteria.h"

#include "host/core/messages.h"
#include "host/data/app_server.h"
#include "host/data/dataset.h"
#include "host/data/field.h"
#include "host/data/remote_connection.h"
#include "host/framework/process_form.h"
#include "host/framework/qbe_control.h"
#include "host/report/prepared_report.h"
#include "host/report/report_presenter.h"
#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace varnel {

namespace {

const char* const kCommand = "run";

const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores");
const QString kBusy = QStringLiteral("Ya hay un proceso en curso para la empresa ");

int usageError(const QString& message) {
    return reportUsageError(kCommand, message);
}

// An input the window refused: said in one line, without the hint at the options.
int inputError(const QString& message) {
    reportFailure(kCommand, message);
    return kExitUsage;
}

int runFailure(const QString& message) {
    return reportFailure(kCommand, message);
}

// An input the form refused is the user's to mend; a database that failed is not.
int formError(const std::exception& e) {
    const auto* ours = dynamic_cast<const Exception*>(&e);
    if (ours && ours->kind() == ErrorKind::Database)
        return runFailure(ours->message());
    return inputError(exceptionText(e));
}

QString codeText(double code) {
    return std::floor(code) == code && std::fabs(code) < 1e15 ? QString::number(qint64(code))
                                                              : QString::number(code, 'g', 15);
}

// The teacher the list stands on: code, first names and surnames.
QString teacherText(const Dataset* teachers, double code) {
    QStringList parts{codeText(code)};
    if (teachers)
        for (const char* name : {"DtfNmbEmpleado", "DtfApeEmpleado"})
            if (const Field* f = teachers->findField(QLatin1String(name))) {
                const QString text = f->asString().trimmed();
                if (!text.isEmpty())
                    parts.append(text);
            }
    return parts.join(u' ');
}

// The form's control of that name; the module's form has them all, so a missing one is a
// module that does not match this host.
template <class T> T* control(QWidget* form, const char* name) {
    T* widget = form->findChild<T*>(QLatin1String(name));
    if (!widget)
        throw Exception(
            QStringLiteral("The process window has no control %1").arg(QLatin1String(name)),
            ErrorKind::NotFound);
    return widget;
}

// Whether a message of the error display came since `from`: an input or a run that failed.
const ShownMessage* errorSince(const RunMessages& messages, qsizetype from) {
    for (qsizetype i = from; i < messages.shown().size(); ++i)
        if (messages.shown()[i].kind == MessageKind::Error)
            return &messages.shown()[i];
    return nullptr;
}

// Shows each teacher of the run on the progress line.
class TeacherObserver : public QObject {
    Q_OBJECT
public:
    TeacherObserver(TerminalProgress& progress, const Dataset* teachers, bool shown)
        : m_progress(progress)
        , m_teachers(teachers)
        , m_shown(shown) {}

public slots:
    void teacherStarted(int position, int total, double code) {
        m_position = position;
        m_total = total;
        if (m_shown)
            m_progress.show(position, total, teacherText(m_teachers, code));
    }

    int position() const { return m_position; }
    // The list's size; before the first teacher, what the list holds.
    int total() const {
        return m_total >= 0 ? m_total : (m_teachers ? m_teachers->recordCount() : 0);
    }

private:
    int m_position = 0;
    int m_total = -1;
    TerminalProgress& m_progress;
    QPointer<const Dataset> m_teachers;
    bool m_shown;
};

// The error report as the run's output: the entries of the run's error list, and the whole
// report as a PDF when one is asked for.
class RunReport : public report::ReportPresenter {
public:
    explicit RunReport(QString pdfPath)
        : m_pdfPath(std::move(pdfPath)) {}

    void present(const report::PreparedReport& prepared) override {
        // An entry split over two pages is one document shown in two parts.
        std::vector<const QTextDocument*> seen;
        for (int i = 0; i < prepared.pageCount(); ++i)
            for (const report::PreparedItem& item : prepared.page(i).items)
                if (item.kind == report::PreparedItem::Kind::Text &&
                    item.element == QLatin1String("MemTxtErro") && item.document &&
                    std::find(seen.begin(), seen.end(), item.document.get()) == seen.end()) {
                    seen.push_back(item.document.get());
                    m_entries.append(item.document->toPlainText().trimmed());
                }
        if (!m_pdfPath.isEmpty())
            prepared.writePdf(m_pdfPath);
        m_presented = true;
    }

    const QStringList& entries() const { return m_entries; }
    bool presented() const { return m_presented; }

private:
    QString m_pdfPath;
    QStringList m_entries;
    bool m_presented = false;
};

// What the user does after "Proceso Terminado con Errores": the errors button, whose report
// lists each entry; it goes to standard output, and to the PDF file when one is given.
int reportErrors(QWidget* window, const RunMessages& messages, const QString& reportPath,
                 bool quiet, qsizetype* entries) {
    auto* errors = control<QPushButton>(window, "BitBtnErrores");
    if (!errors->isEnabled())
        return runFailure(QStringLiteral("the errors button stayed disabled after a run with "
                                         "errors"));
    RunReport presenter(reportPath);
    report::ReportPresenter* previous = report::defaultReportPresenter();
    report::setDefaultReportPresenter(&presenter);
    const qsizetype before = messages.shown().size();
    errors->click();
    report::setDefaultReportPresenter(previous);
    if (errorSince(messages, before))
        return kExitFailure;
    if (!presenter.presented())
        return runFailure(QStringLiteral("the errors button showed no report"));
    *entries = presenter.entries().size();
    if (quiet)
        return kExitSuccess;
    for (const QString& entry : presenter.entries())
        standardOutput() << entry << "\n";
    if (!reportPath.isEmpty())
        standardOutput() << "Error report written to " << reportPath << "\n";
    standardOutput().flush();
    return kExitSuccess;
}

// The register of the run just ended: the form's CSV text, or its printed form through the
// register button.
int writeRegister(QWidget* window, const RunMessages& messages, const QString& path) {
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        const QByteArray csv = window->property("registerCsv").toByteArray();
        if (csv.isEmpty())
            return runFailure(QStringLiteral("the process window kept no register of the run"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
            return runFailure(
                QStringLiteral("cannot write the register %1: %2").arg(path, file.errorString()));
        return kExitSuccess;
    }
    report::PdfReportPresenter presenter(path);
    report::ReportPresenter* previous = report::defaultReportPresenter();
    report::setDefaultReportPresenter(&presenter);
    const qsizetype before = messages.shown().size();
    control<QPushButton>(window, "BitBtnRegistro")->click();
    report::setDefaultReportPresenter(previous);
    if (errorSince(messages, before))
        return kExitFailure;
    if (!QFileInfo::exists(path))
        return runFailure(QStringLiteral("the register button wrote no report"));
    return kExitSuccess;
}

// A file to write: its folder must exist. On failure *error names the option.
std::optional<QString> outputFile(const QString& value, const QString& option, QString* error) {
    const QFileInfo info(value);
    if (value.isEmpty() || info.isDir()) {
        *error = QStringLiteral("--%1 takes a file name").arg(option);
        return std::nullopt;
    }
    if (!info.absoluteDir().exists()) {
        *error =
            QStringLiteral("--%1: the folder %2 does not exist").arg(option, info.absolutePath());
        return std::nullopt;
    }
    return info.absoluteFilePath();
}

// The process date: one of the date words, or a date as typed.
QString processDateText(const QString& value) {
    if (const std::optional<TDateTime> date = processDateWord(value, today()))
        return dateToStr(*date);
    return value.trimmed();
}

const char* const kDescription =
    "Runs the timetable-to-novelties process without a screen: loads the process module as\n"
    "'varnel gui' does, sets the process window's date, weeks and options, narrows the teacher\n"
    "list through its query-by-example control and presses Accept.\n"
    "\n"
    "The date is read with the regional short date format (VARNEL_LOCALE=es_CO, en_US, ...\n"
    "chooses the locale). --where takes \"COLUMN OP VALUE\" with OP one of =, <>, >, <, >=, <=,\n"
    "LIKE (% any text, _ one character) or BETWEEN a AND b, blanks around OP optional, values\n"
    "optionally quoted with ' or \"; COLUMN is a column of the teacher list (COD_EMPL, NRO_CONT,\n"
    "COD_CARG, COD_CCOS, ...); repeated, the conditions are joined with AND. Values are bound,\n"
    "never placed into the statement.\n"
    "\n"
    "The progress goes to standard error; each logged entry (employee code and message) and the\n"
    "final message go to standard output. A PostgreSQL password is read from VARNEL_DB_PASSWORD\n"
    "or, when standard input is a terminal, from a prompt.\n"
    "\n"
    "--date also takes today, last-day-of-month (of today's month) and last-day-of-ended-month\n"
    "(the last day of the latest month that has ended, today included), for a scheduler.\n"
    "--dry-run runs the same statements and logs the same errors, then undoes every table it\n"
    "touched (the error log included); its last line says so. --register writes the run's\n"
    "register (novelties per teacher, concept and cost centre, totals, counts) as CSV or PDF,\n"
    "after the file's extension. --quiet prints only errors and the final line.\n"
    "--statistics adds, before the final line, the number of statements the run sent to the\n"
    "data server and their number per teacher.\n"
    "\n"
    "Exit codes: 0 \"Proceso Terminado Exitosamente\", 3 \"Proceso Terminado con Errores\",\n"
    "2 a usage or input error, 1 a run ended by an error, 4 another run of the same company\n"
    "in progress (\"Ya hay un proceso en curso para la empresa N\").";

} // namespace

int runRunCommand(const QStringList& arguments) {
    // Read once and out of the environment before anything else runs.
    std::optional<QString> environmentPassword = takeEnvironmentSecret("VARNEL_DB_PASSWORD");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("The run command."),
                                 QStringLiteral("run"));
    const LoginOptions login(false);
    login.addTo(parser);
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("The process date, in the regional short date "
                                                 "format (es_CO: 30/11/2026)."),
                                  QStringLiteral("text"));
    const QCommandLineOption weeks(QStringLiteral("weeks"),
                                   QStringLiteral("The number of weeks to pay, 1 to 5."),
                                   QStringLiteral("n"));
    const QCommandLineOption validateWeeks(
        QStringLiteral("validate-weeks"),
        QStringLiteral("Validar Semanas por Materia: count the working days of the month's "
                       "payroll weeks instead of the number of weeks."));
    const QCommandLineOption subsidy(
        QStringLiteral("subsidy"),
        QStringLiteral("Pago Subsidio de Transporte: also write each teacher's transport "
                       "subsidy novelty."));
    const QCommandLineOption where(QStringLiteral("where"),
                                   QStringLiteral("Narrow the teacher list: \"COLUMN OP VALUE\"; "
                                                  "may be repeated."),
                                   QStringLiteral("condition"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Write the error report to this PDF file "
                                                   "(replaced) when the run logged errors."),
                                    QStringLiteral("file.pdf"));
    const QCommandLineOption statistics(
        QStringLiteral("statistics"),
        QStringLiteral("At the end, print the statements the run sent to the data server."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("Solo vista previa (no grabar): run everything, then leave every table as "
                       "it was."));
    const QCommandLineOption registerFile(
        QStringLiteral("register"),
        QStringLiteral("Write the run's register to this file (replaced): CSV or PDF, after its "
                       "extension."),
        QStringLiteral("file.csv|file.pdf"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Print only errors and the final line."));
    for (const QCommandLineOption* o : {&date, &weeks, &validateWeeks, &subsidy, &where, &report,
                                        &dryRun, &registerFile, &quiet, &statistics})
        parser.addOption(*o);
    const QCommandLineOption help = parser.addHelpOption();

    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, 1))
        return *done;

    QString why;
    std::optional<HostLogin> host = loginFromOptions(parser, login, false, &why);
    if (!host)
        return usageError(why);
    if (!parser.isSet(date) || parser.value(date).trimmed().isEmpty())
        return usageError(QStringLiteral("--date is required"));
    if (!parser.isSet(weeks))
        return usageError(QStringLiteral("--weeks is required"));
    for (const QCommandLineOption* single : {&login.database, &login.company, &login.user,
                                             &login.module, &date, &weeks, &report, &registerFile})
        if (parser.values(*single).size() > 1)
            return usageError(
                QStringLiteral("--%1 is given more than once").arg(single->names().constLast()));
    QList<QbeCriterion> criteria;
    for (const QString& text : parser.values(where)) {
        std::optional<QbeCriterion> criterion = parseWhereCondition(text, &why);
        if (!criterion)
            return usageError(why);
        criteria.append(*criterion);
    }
    QString reportPath;
    if (parser.isSet(report)) {
        const std::optional<QString> file =
            outputFile(parser.value(report), QStringLiteral("report"), &why);
        if (!file)
            return usageError(why);
        reportPath = *file;
    }
    QString registerPath;
    if (parser.isSet(registerFile)) {
        const std::optional<QString> file =
            outputFile(parser.value(registerFile), QStringLiteral("register"), &why);
        if (!file)
            return usageError(why);
        if (!file->endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
            !file->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return usageError(QStringLiteral("--register takes a file ending in .csv or .pdf"));
        registerPath = *file;
    }
    const bool quietRun = parser.isSet(quiet);

    providePassword(host->connection, environmentPassword, databaseDisplayName(host->connection));

    TerminalProgress progress;
    auto backend = std::make_unique<RunMessages>(progress);
    RunMessages& messages = *backend;
    messages.setQuiet(quietRun);
    std::unique_ptr<MessageBackend> previousBackend = setMessageBackend(std::move(backend));
    struct RestoreBackend {
        std::unique_ptr<MessageBackend>& previous;
        ~RestoreBackend() { setMessageBackend(std::move(previous)); }
    } restoreBackend{previousBackend};

    std::unique_ptr<ProcessModule> module;
    try {
        module = std::make_unique<ProcessModule>(modulePathFromOptions(parser, login));
    } catch (const std::exception& e) {
        return runFailure(exceptionText(e));
    }

    setLoginGlobals(*host);
    QWidget* window = nullptr;
    try {
        // The company is picked afterwards through the form's own selector.
        window = module->load(moduleLogin(*host, false));
    } catch (const std::exception& e) {
        host->connection.password.clear();
        if (!errorSince(messages, 0))
            return runFailure(exceptionText(e));
        return kExitFailure; // the module's own error is on standard error already
    }
    host->connection.password.clear();

    try {
        auto* form = qobject_cast<TFrmFormaProcesos*>(window);
        if (!form)
            throw Exception(QStringLiteral("The process module's window is no process form"),
                            ErrorKind::NotFound);
        auto* dateBox = control<QLineEdit>(window, "EdtFecProc");
        auto* weeksBox = control<QComboBox>(window, "CBxNroSema");
        auto* validate = control<QCheckBox>(window, "ChkValSema");
        auto* pay = control<QCheckBox>(window, "ChkPagStra");
        auto* accept = control<QPushButton>(window, "BitBtnAcepta");
        auto* qbe = control<TVLDBQbe>(window, "VLDBQbe1");

        try {
            form->selectCompany(host->company);
        } catch (const Exception& e) {
            if (e.kind() == ErrorKind::NotFound)
                return inputError(QStringLiteral("--company: there is no company %1 (%2)")
                                      .arg(host->company)
                                      .arg(e.message()));
            throw;
        }

        dateBox->setText(processDateText(parser.value(date)));
        // Leaving the combo is where the form checks the number.
        qsizetype before = messages.shown().size();
        weeksBox->setCurrentText(parser.value(weeks));
        QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(weeksBox, &leave);
        if (errorSince(messages, before))
            return kExitUsage;
        validate->setChecked(parser.isSet(validateWeeks));
        pay->setChecked(parser.isSet(subsidy));
        control<QCheckBox>(window, "ChkVistaPrevia")->setChecked(parser.isSet(dryRun));

        QStringList columns;
        for (const QbeField& f : qbe->queryFields())
            columns.append(f.name);
        for (const QbeCriterion& c : criteria)
            if (!columns.contains(c.fieldName, Qt::CaseInsensitive))
                return usageError(QStringLiteral("--where: the teacher list has no column %1; "
                                                 "its columns are %2")
                                      .arg(c.fieldName, columns.join(QStringLiteral(", "))));
        try {
            qbe->executeScripted(criteria);
        } catch (const std::exception& e) {
            return formError(e);
        }

        // The form tells which teacher its run takes up; the list stands on that teacher then.
        TeacherObserver observer(progress, qbe->dataset(), !quietRun);
        if (!QObject::connect(window, SIGNAL(teacherStarted(int, int, double)), &observer,
                              SLOT(teacherStarted(int, int, double))))
            standardError() << "varnel run: the process window does not report its progress\n";

        const qsizetype runStart = messages.shown().size();
        const uint64_t statementsBefore = form->DCOMCnction->appServer().statementCount();
        accept->click();
        progress.endLine();
        if (parser.isSet(statistics)) {
            const uint64_t sent =
                form->DCOMCnction->appServer().statementCount() - statementsBefore;
            standardOutput() << QStringLiteral("Statements sent to the data server: %1 (%2 per "
                                               "teacher).\n")
                                    .arg(sent)
                                    .arg(double(sent) / std::max(1, observer.total()), 0, 'f', 1);
            standardOutput().flush();
        }

        if (const ShownMessage* error = errorSince(messages, runStart))
            return error->text.startsWith(kBusy) ? kExitBusy : kExitFailure;
        const QString final =
            messages.shown().size() > runStart ? messages.shown().constLast().text : QString();
        // The last line: what the run did, and whether any of it was kept.
        const auto summary = [&](qsizetype entries) {
            standardOutput() << QStringLiteral("%1 of %2 teachers processed; %3 entries logged")
                                    .arg(observer.position())
                                    .arg(observer.total())
                                    .arg(entries)
                             << (parser.isSet(dryRun)
                                     ? "; dry run: nothing was written to the database.\n"
                                     : ".\n");
            standardOutput().flush();
        };
        if (final != kSuccess && final != kWithErrors)
            return runFailure(QStringLiteral("the run ended without its final message"));
        if (!registerPath.isEmpty()) {
            const int written = writeRegister(window, messages, registerPath);
            if (written != kExitSuccess)
                return written;
            if (!quietRun)
                standardOutput() << "Register written to " << registerPath << "\n";
        }
        if (final == kSuccess) {
            if (!reportPath.isEmpty() && !quietRun)
                standardOutput() << "No entry was logged; no error report was written.\n";
            summary(0);
            return kExitSuccess;
        }
        qsizetype entries = 0;
        const int reported = reportErrors(window, messages, reportPath, quietRun, &entries);
        if (reported != kExitSuccess)
            return reported;
        summary(entries);
        return kExitLoggedErrors;
    } catch (const std::exception& e) {
        return runFailure(exceptionText(e));
    }
}

} // namespace varnel

#include "run_command.moc"
