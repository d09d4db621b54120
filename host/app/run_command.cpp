#include "run_command.h"

#include "command_output.h"
#include "database_url.h"
#include "district_run.h"
#include "exit_codes.h"
#include "host_login.h"
#include "password_prompt.h"
#include "process_module.h"
#include "qt_translations.h"
#include "run_options.h"
#include "run_summary.h"
#include "terminal_output.h"

#include "host/core/messages.h"
#include "host/data/app_server.h"
#include "host/data/dataset.h"
#include "host/data/field.h"
#include "host/data/remote_connection.h"
#include "host/framework/process_form.h"
#include "host/framework/qbe_control.h"
#include "host/report/prepared_report.h"
#include "host/report/report_presenter.h"
#include "host/runtime/atomic_file.h"
#include "host/runtime/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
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
        throw Exception(QStringLiteral("La ventana del proceso no tiene el control %1")
                            .arg(QLatin1String(name)),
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

// Prints each teacher's explanation as it comes, the data's control characters escaped.
class ExplanationPrinter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void print(const QString& text) {
        const QString block = text.endsWith(u'\n') ? text.chopped(1) : text;
        for (const QString& line : block.split(u'\n'))
            standardOutput() << terminalText(line) << '\n';
        standardOutput().flush();
    }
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
        return runFailure(QStringLiteral("el botón de errores quedó deshabilitado después de "
                                         "un proceso con errores"));
    // Without a file to write, the entries come from the window's error list: the report is
    // not drawn only to read its text back.
    if (const QVariant listed = window->property("errorEntries");
        reportPath.isEmpty() && listed.isValid()) {
        const QStringList list = listed.toStringList();
        *entries = list.size();
        if (!quiet) {
            for (const QString& entry : list)
                standardOutput() << terminalText(entry) << "\n";
            standardOutput().flush();
        }
        return kExitSuccess;
    }
    RunReport presenter(reportPath);
    const qsizetype before = messages.shown().size();
    {
        const report::ScopedReportPresenter shown(&presenter);
        errors->click();
    }
    if (errorSince(messages, before))
        return kExitFailure;
    if (!presenter.presented())
        return runFailure(QStringLiteral("el botón de errores no mostró ningún reporte"));
    *entries = presenter.entries().size();
    if (quiet)
        return kExitSuccess;
    for (const QString& entry : presenter.entries())
        standardOutput() << terminalText(entry) << "\n";
    if (!reportPath.isEmpty())
        standardOutput() << "Reporte de errores escrito en " << terminalText(reportPath) << "\n";
    standardOutput().flush();
    return kExitSuccess;
}

// The register of the run just ended: the form's CSV text, or its printed form through the
// register button.
int writeRegister(QWidget* window, const RunMessages& messages, const QString& path) {
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        const QByteArray csv = window->property("registerCsv").toByteArray();
        if (csv.isEmpty())
            return runFailure(QStringLiteral("la ventana del proceso no guardó el registro del "
                                             "proceso"));
        try {
            AtomicFile::writeWhole(path, csv);
        } catch (const Exception& e) {
            return runFailure(e.message());
        }
        return kExitSuccess;
    }
    report::PdfReportPresenter presenter(path);
    const qsizetype before = messages.shown().size();
    {
        const report::ScopedReportPresenter shown(&presenter);
        control<QPushButton>(window, "BitBtnRegistro")->click();
    }
    if (errorSince(messages, before))
        return kExitFailure;
    if (!QFileInfo::exists(path))
        return runFailure(QStringLiteral("el botón de registro no escribió ningún reporte"));
    return kExitSuccess;
}

// The window explains each teacher to the file, or to standard output as each one ends.
bool explainTo(QWidget* window, const QString& path) {
    if (!window->setProperty("explainFile", path))
        return false;
    if (path != QLatin1String("-"))
        return true;
    return bool(QObject::connect(window, SIGNAL(teacherExplained(QString)),
                                 new ExplanationPrinter(window), SLOT(print(QString))));
}

const char* const kDescription =
    "Runs the timetable-to-novelties process without a screen: loads the process module as\n"
    "'varnel gui' does, sets the process window's date, weeks and options, narrows the teacher\n"
    "list through its query-by-example control and presses Accept.\n"
    "\n"
    "The date is read with the regional short date format (VARNEL_LOCALE=es_CO, en_US, ...\n"
    "chooses the locale; a name that is no known locale is refused). --where takes\n"
    "\"COLUMN OP VALUE\" with OP one of =, <>, >, <, >=, <=, LIKE (% any text, _ one character)\n"
    "or BETWEEN a AND b, blanks around OP optional, values optionally quoted with ' or \";\n"
    "COLUMN is a column of the teacher list (COD_EMPL, NRO_CONT, COD_CARG, COD_CCOS, ...);\n"
    "repeated, the conditions are joined with AND, at most 100 of them, each at most 1000\n"
    "characters. Values are bound, never placed into the statement. --user is the suite's\n"
    "user code, at most 8 characters. An SQLite database must exist and hold the payroll\n"
    "schema ('varnel db init' makes one); it is checked read-only before anything is written.\n"
    "\n"
    "The progress goes to standard error; each logged entry (employee code and message) and the\n"
    "final message go to standard output, control characters of the data shown escaped (\\x1B).\n"
    "Messages are in Spanish; an error is one line \"varnel run: ...\" on standard error. A\n"
    "PostgreSQL password is read from VARNEL_DB_PASSWORD or, when standard input is a terminal,\n"
    "from a prompt.\n"
    "\n"
    "--date also takes today, last-day-of-month (of today's month) and last-day-of-ended-month\n"
    "(the last day of the latest month that has ended, today included), for a scheduler.\n"
    "--dry-run runs the same statements and logs the same errors, then undoes every table it\n"
    "touched (the error log included); its last line says so. --register writes the run's\n"
    "register (novelties per teacher, concept and cost centre, totals, counts) as CSV or PDF,\n"
    "after the file's extension. --explain FILE (.txt, .csv or .pdf) writes, for every\n"
    "teacher of the run, why it was paid what it was: the payment date, per timetable line\n"
    "each day of the window on the line's weekday with its verdict, the hours, the rounding,\n"
    "the hourly value and what was written (or why the teacher was left out); --explain -\n"
    "prints the text form on standard output as each teacher ends. With --dry-run it tells\n"
    "what a run would pay. --quiet prints only errors and the final line.\n"
    "--statistics adds, before the final line, the number of statements the run sent to the\n"
    "data server and of round trips to the database, in all and per teacher.\n"
    "\n"
    "Output files (--report, --register, --explain) are checked before the run begins: the\n"
    "folder must exist and be writable, the file be absent or a regular writable file, and\n"
    "neither the database's own files nor one file for two of them. Each is written to a\n"
    "temporary file in its folder and renamed over the old one only when complete: a failure\n"
    "(a full disk) ends the run with exit code 1 and leaves the earlier file as it was. A CSV\n"
    "text cell that begins with =, +, -, @, a tab or a carriage return is written behind an\n"
    "apostrophe, so a spreadsheet shows it as text.\n"
    "\n"
    "Exit codes: 0 \"Proceso Terminado Exitosamente\", 3 \"Proceso Terminado con Errores\",\n"
    "2 a usage or input error (nothing written), 1 a run ended by an error, 4 another run of\n"
    "the same company in progress (\"Ya hay un proceso en curso para la empresa N\").\n"
    "\n"
    "Several companies (a district): --company takes a list (1,2,7) or all (every company of\n"
    "GN_EMPRE that has teachers). Each company is an ordinary run in a process of its own,\n"
    "with its own claim, log session, entries, error report and register; --jobs of them run\n"
    "at once (default: the number of cores, at most 8). On SQLite they run one after another\n"
    "whatever --jobs says: the file has one writer, and two or four at once were measured no\n"
    "faster. --report, --register and --explain take {empresa} in the name, which each company\n"
    "replaces by its code (with several companies they must); --combined-register FILE.csv\n"
    "also writes one register of them all, the company in its first column. Every option and\n"
    "output file is checked before the first company starts. Standard error shows a line per\n"
    "company running and a total; standard output each company's lines in the order given,\n"
    "then a table: company, teachers, entries, seconds, outcome. A company that fails or is in\n"
    "progress elsewhere stops no other; an input the window refuses starts no further company.\n"
    "The exit code is the worst outcome: 1, then 2, then 4 (with --skip-busy a company in\n"
    "progress elsewhere is left to that run and counts for nothing), then 3, then 0. Hosts\n"
    "started together on one database never run one company twice: each takes a company before\n"
    "its run and keeps it until every host walking a list has ended, for which it may wait.";

} // namespace

QString runCommandSynopsis() {
    const RunOptions options;
    return commandSynopsis(QStringLiteral("run"), options.synopsis());
}

int runRunCommand(const QStringList& arguments) {
    // Read once and out of the environment before anything else runs.
    std::optional<QString> environmentPassword = takeEnvironmentSecret("VARNEL_DB_PASSWORD");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addPositionalArgument(QStringLiteral("run"), QStringLiteral("The run command."),
                                 QStringLiteral("run"));
    const RunOptions o;
    o.addTo(parser);
    const QCommandLineOption help = parser.addHelpOption();

    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, 1))
        return *done;
    installQtTranslations(*QCoreApplication::instance());
    if (isDistrictRun(parser, o))
        return runDistrictCommand(parser, o, environmentPassword);

    QString why;
    std::optional<RunRequest> request = runRequest(parser, o, false, &why);
    if (!request)
        return usageError(why);
    std::optional<HostLogin> host = std::move(request->host);
    const QList<QbeCriterion> criteria = std::move(request->criteria);
    const std::optional<RunOutputs> outputs =
        runOutputs(parser, o, host->company, host->connection, &why);
    if (!outputs)
        return usageError(why);
    const QString reportPath = outputs->report;
    const QString registerPath = outputs->registerFile;
    const QString explainPath = outputs->explain;
    const bool quietRun = parser.isSet(o.quiet);

    providePassword(host->connection, environmentPassword, databaseDisplayName(host->connection));

    TerminalProgress progress;
    auto backend = std::make_unique<RunMessages>(progress, kCommand);
    RunMessages& messages = *backend;
    messages.setQuiet(quietRun);
    const ScopedMessageBackend installed(std::move(backend));

    std::unique_ptr<ProcessModule> module;
    try {
        module = std::make_unique<ProcessModule>(modulePathFromOptions(parser, o.login));
    } catch (const std::exception& e) {
        return runFailure(exceptionText(e));
    }

    try {
        setLoginGlobals(*host);
    } catch (const Exception& e) {
        host->connection.password.clear();
        // A server database without the payroll schema is the user's to mend.
        return e.kind() == ErrorKind::NotFound
                   ? inputError(QStringLiteral("--database: %1").arg(e.message()))
                   : runFailure(e.message());
    }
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
            throw Exception(QStringLiteral("La ventana del módulo de proceso no es una forma de "
                                           "procesos"),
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
                return inputError(QStringLiteral("--company: no existe la empresa %1 (%2)")
                                      .arg(host->company)
                                      .arg(e.message()));
            throw;
        }

        dateBox->setText(processDateText(parser.value(o.date)));
        // Leaving the combo is where the form checks the number.
        qsizetype before = messages.shown().size();
        weeksBox->setCurrentText(parser.value(o.weeks));
        QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(weeksBox, &leave);
        if (errorSince(messages, before))
            return kExitUsage;
        validate->setChecked(parser.isSet(o.validateWeeks));
        pay->setChecked(parser.isSet(o.subsidy));
        control<QCheckBox>(window, "ChkVistaPrevia")->setChecked(parser.isSet(o.dryRun));

        QStringList columns;
        for (const QbeField& f : qbe->queryFields())
            columns.append(f.name);
        for (const QbeCriterion& c : criteria)
            if (!columns.contains(c.fieldName, Qt::CaseInsensitive))
                return usageError(QStringLiteral("--where: la lista de docentes no tiene la "
                                                 "columna %1; sus columnas son %2")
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
            reportFailure(kCommand, QStringLiteral("la ventana del proceso no informa su avance"));

        if (!explainPath.isEmpty() && !explainTo(window, explainPath))
            return runFailure(QStringLiteral("la ventana del proceso no explica el pago"));

        const qsizetype runStart = messages.shown().size();
        const uint64_t statementsBefore = form->DCOMCnction->appServer().statementCount();
        const uint64_t roundTripsBefore = form->DCOMCnction->appServer().roundTripCount();
        accept->click();
        progress.endLine();
        if (parser.isSet(o.statistics)) {
            const uint64_t sent =
                form->DCOMCnction->appServer().statementCount() - statementsBefore;
            standardOutput() << QStringLiteral("Sentencias enviadas al servidor de datos: %1 (%2 "
                                               "por docente).\n")
                                    .arg(sent)
                                    .arg(double(sent) / std::max(1, observer.total()), 0, 'f', 1);
            const uint64_t trips =
                form->DCOMCnction->appServer().roundTripCount() - roundTripsBefore;
            standardOutput() << QStringLiteral("Viajes a la base de datos: %1 (%2 por docente).\n")
                                    .arg(trips)
                                    .arg(double(trips) / std::max(1, observer.total()), 0, 'f', 1);
            standardOutput().flush();
        }

        if (const ShownMessage* error = errorSince(messages, runStart))
            return error->text.startsWith(kBusyMessage) ? kExitBusy : kExitFailure;
        const QString final =
            messages.shown().size() > runStart ? messages.shown().constLast().text : QString();
        // The last line: what the run did, and whether any of it was kept.
        const auto summary = [&](qsizetype entries) {
            standardOutput() << runSummaryLine({observer.position(), observer.total(), entries,
                                                parser.isSet(o.dryRun)})
                             << "\n";
            standardOutput().flush();
        };
        if (final != kSuccess && final != kWithErrors)
            return runFailure(QStringLiteral("el proceso terminó sin su mensaje final"));
        if (!registerPath.isEmpty()) {
            const int written = writeRegister(window, messages, registerPath);
            if (written != kExitSuccess)
                return written;
            if (!quietRun)
                standardOutput() << "Registro escrito en " << terminalText(registerPath) << "\n";
        }
        if (!explainPath.isEmpty() && explainPath != QLatin1String("-") && !quietRun)
            standardOutput() << "Explicación escrita en " << terminalText(explainPath) << "\n";
        if (final == kSuccess) {
            if (!reportPath.isEmpty() && !quietRun)
                standardOutput() << "No se registró ninguna entrada; no se escribió el reporte de "
                                    "errores.\n";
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
