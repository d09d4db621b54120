/*
 * Runs the process from the command line by filling in the module's own window and pressing
 * Accept. The options are parsed and checked first; a list of companies branches off to the
 * district run, a single one goes on here. The module is then loaded, prepareRun() fills the
 * window, and two small QObjects receive the form's signals while accept() runs. The final message
 * picks the exit code and what is printed. Input errors, run failures and busy companies keep
 * separate exit codes all the way through, so each early return must choose its helper with care.
 */
#include "run_command.h"

#include "command_output.h"
#include "database_url.h"
#include "district_run.h"
#include "exit_codes.h"
#include "host_login.h"
#include "password_prompt.h"
#include "process_form_driver.h"
#include "process_module.h"
#include "qt_translations.h"
#include "run_options.h"
#include "run_printout.h"
#include "run_summary.h"
#include "terminal_output.h"

#include "host/core/messages.h"
#include "host/data/dataset.h"
#include "host/data/field.h"
#include "host/runtime/exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <memory>

namespace varnel {

namespace {

const char* const kCommand = "run";

// These two texts are compared whole with the form's final message to choose the exit code, so
// they must match it letter for letter.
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
    // Only the host's own Exception carries a kind; an exception of another type is treated as
    // refused input.
    const auto* ours = dynamic_cast<const Exception*>(&e);
    if (ours && ours->kind() == ErrorKind::Database)
        return runFailure(ours->message());
    return inputError(exceptionText(e));
}

// Whole codes below 1e15 are written as integers, so 1204.0 gives "1204", while 12.5 stays "12.5".
// The bound keeps the cast to qint64 in range; larger values, infinities and NaN take the general
// format with 15 digits.
QString codeText(double code) {
    return std::floor(code) == code && std::fabs(code) < 1e15 ? QString::number(qint64(code))
                                                              : QString::number(code, 'g', 15);
}

// The teacher the list stands on: code, first names and surnames.
QString teacherText(const Dataset* teachers, double code) {
    // The code is always there; a missing list, a missing column or a blank name just leaves its
    // part out. Code 1204 with "ANA " and an empty surname gives "1204 ANA".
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

// Shows each teacher of the run on the progress line.
class TeacherObserver : public QObject {
    Q_OBJECT
public:
    // Holds the progress line by reference, so that object must outlive the observer.
    TeacherObserver(TerminalProgress& progress, const Dataset* teachers, bool shown)
        : m_progress(progress)
        , m_teachers(teachers)
        , m_shown(shown) {}

public slots:
    // The numbers are kept even when nothing is shown, because the summary and the statistics read
    // them after the run.
    void teacherStarted(int position, int total, double code) {
        m_position = position;
        m_total = total;
        if (m_shown)
            m_progress.show(position, total, teacherText(m_teachers, code));
    }

    int position() const { return m_position; }
    // The list's size; before the first teacher, what the list holds.
    int total() const {
        // A total told by the form wins, even 0; without one the list's record count stands in, or
        // 0 when there is no list.
        return m_total >= 0 ? m_total : (m_teachers ? m_teachers->recordCount() : 0);
    }

private:
    int m_position = 0;
    // Minus one marks that no teacher has been announced yet, which 0 could not tell from an empty
    // run.
    int m_total = -1;
    TerminalProgress& m_progress;
    // Turns null by itself if the module destroys the list, and the uses above check for that.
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
        // Drops one closing line break, so "a\nb\n" prints two lines and not a third, empty one.
        const QString block = text.endsWith(u'\n') ? text.chopped(1) : text;
        for (const QString& line : block.split(u'\n'))
            standardOutput() << terminalText(line) << '\n';
        // Flushed per block, so a reader of the output sees each teacher's text as it comes and
        // not at the end of the run.
        standardOutput().flush();
    }
};

// The help text repeats file extensions, date words and exit codes that code elsewhere acts on, so
// a change there has to be carried over here.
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

// Fills the window as the options say and narrows its teacher list: kExitSuccess, or the exit
// code of the input it refused (already reported).
int prepareRun(ProcessFormDriver& form, const RunRequest& request) {
    // An unknown company is the user's input and gets its own message. Other kinds are thrown on
    // to runRunCommand(), which reports them as a failed run.
    try {
        form.selectCompany(request.host.company);
    } catch (const Exception& e) {
        if (e.kind() == ErrorKind::NotFound)
            return inputError(QStringLiteral("--company: no existe la empresa %1 (%2)")
                                  .arg(request.host.company)
                                  .arg(e.message()));
        throw;
    }
    // The form has already shown why it refused, so only the exit code is added.
    if (!form.setDateAndWeeks(request.date, request.weeks))
        return kExitUsage;
    form.setOptions(request.validateWeeks, request.subsidy, request.dryRun);

    // Column names are checked here, before the control sees them, so a misspelt one is answered
    // with the columns that do exist. Case does not matter: cod_empl matches COD_EMPL.
    const QStringList columns = form.listColumns();
    for (const QbeCriterion& c : request.criteria)
        if (!columns.contains(c.fieldName, Qt::CaseInsensitive))
            return usageError(QStringLiteral("--where: la lista de docentes no tiene la columna "
                                             "%1; sus columnas son %2")
                                  .arg(c.fieldName, columns.join(QStringLiteral(", "))));
    try {
        // Here the control may refuse a value or the database may fail; formError() tells the two
        // apart, giving an input error or a failed run.
        form.narrow(request.criteria);
    } catch (const std::exception& e) {
        return formError(e);
    }
    return kExitSuccess;
}

} // namespace

QString runCommandSynopsis() {
    const RunOptions options;
    return commandSynopsis(QStringLiteral("run"), options.synopsis());
}

// The order of the steps matters: options and output files are checked before a password is asked
// for, the message backend is in place before the module can show anything, and the window is
// filled before Accept is pressed.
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

    // A value here means the command line is already dealt with, and it is the exit code to
    // return.
    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, 1))
        return *done;
    // Has to come before the module opens its window.
    installQtTranslations(*QCoreApplication::instance());
    // Branches off before runRequest(), which is called below for one company only. The password
    // goes along, as it has already been taken out of the environment.
    if (isDistrictRun(parser, o))
        return runDistrictCommand(parser, o, environmentPassword);

    QString why;
    std::optional<RunRequest> request = runRequest(parser, o, false, &why);
    if (!request)
        return usageError(why);
    HostLogin& host = request->host;
    // The files are checked while no module is loaded and nothing has run, so a bad path ends the
    // command as a plain usage error.
    const std::optional<RunOutputs> outputs =
        runOutputs(parser, o, host.company, host.connection, &why);
    if (!outputs)
        return usageError(why);

    // Comes after the checks, so nobody is prompted for a password on a command line that would be
    // refused anyway.
    providePassword(host.connection, environmentPassword, databaseDisplayName(host.connection));

    // Locals are destroyed in reverse order, so the progress line outlives the message backend and
    // the observer that write to it.
    TerminalProgress progress;
    auto backend = std::make_unique<RunMessages>(progress, kCommand);
    // Taken before the pointer is moved away below; the object itself stays where it is, so the
    // reference holds as long as the installed backend does.
    RunMessages& messages = *backend;
    messages.setQuiet(request->quiet);
    const ScopedMessageBackend installed(std::move(backend));

    // Declared after the installed backend and so destroyed before it: messages the module shows
    // during its unload still find the backend.
    std::unique_ptr<ProcessModule> module;
    try {
        module = std::make_unique<ProcessModule>(modulePathFromOptions(parser, o.login));
    } catch (const std::exception& e) {
        return runFailure(exceptionText(e));
    }

    try {
        setLoginGlobals(host);
    } catch (const Exception& e) {
        // Cleared on the failure paths as well as after a good load, since nothing later in this
        // function needs the password.
        host.connection.password.clear();
        // A server database without the payroll schema is the user's to mend.
        return e.kind() == ErrorKind::NotFound
                   ? inputError(QStringLiteral("--database: %1").arg(e.message()))
                   : runFailure(e.message());
    }
    QWidget* window = nullptr;
    try {
        // The company is picked afterwards through the form's own selector.
        window = module->load(moduleLogin(host, false));
    } catch (const std::exception& e) {
        host.connection.password.clear();
        // Without an error message since the start, the exception's text is the only account of
        // the failure and is printed here. Otherwise it would be a second line for the same
        // failure.
        if (!messages.errorSince(0))
            return runFailure(exceptionText(e));
        return kExitFailure; // the module's own error is on standard error already
    }
    host.connection.password.clear();

    try {
        // The driver's constructor throws when the window lacks a control it needs, which the
        // catch at the end turns into a failed run.
        ProcessFormDriver form(window, messages);
        const int prepared = prepareRun(form, *request);
        if (prepared != kExitSuccess)
            return prepared;

        // The form tells which teacher its run takes up; the list stands on that teacher then.
        TeacherObserver observer(progress, form.teachers(), !request->quiet);
        // A form without progress is reported but the run goes on: position then stays 0 and the
        // total falls back to the list's size. The SLOT text must match the declared signature, as
        // Qt compares it at run time.
        if (!form.observeTeachers(&observer, SLOT(teacherStarted(int, int, double))))
            reportFailure(kCommand, QStringLiteral("la ventana del proceso no informa su avance"));

        ExplanationPrinter printer;
        // Unlike missing progress, a missing explanation was asked for by the user, so the command
        // ends here, before Accept.
        if (!outputs->explain.isEmpty() &&
            !form.explainTo(outputs->explain, &printer, SLOT(print(QString))))
            return runFailure(QStringLiteral("la ventana del proceso no explica el pago"));
        const ProcessFormDriver::Run run = form.accept();
        // Closes the progress line before results are printed.
        progress.endLine();
        const RunPrintout printout(request->quiet);
        // Printed before the outcome is looked at, so a run that ended in an error still gets its
        // statistics.
        if (request->statistics)
            printout.statistics(run.statements, run.roundTrips, observer.total());
        // Only the beginning is compared, so a busy message may go on with details such as the
        // company. A match gives the busy code, other errors the general failure code.
        if (run.error)
            return run.error->text.startsWith(kBusyMessage) ? kExitBusy : kExitFailure;
        // An empty or unknown final message counts as a failure, and no register is written for
        // it.
        if (run.finalMessage != kSuccess && run.finalMessage != kWithErrors)
            return runFailure(QStringLiteral("el proceso terminó sin su mensaje final"));
        if (!outputs->registerFile.isEmpty()) {
            // Done before success and logged errors part ways, so both kinds of run get their
            // register.
            if (!form.writeRegister(outputs->registerFile))
                return kExitFailure;
            printout.registerWritten(outputs->registerFile);
        }
        // With "-" the printer has already put the text on standard output, so only a file is
        // announced.
        if (outputs->explain != QLatin1String("-") && !outputs->explain.isEmpty())
            printout.explanationWritten(outputs->explain);
        // The entry count starts at 0, which is right for a success; the branch with errors fills
        // it in below.
        RunSummary summary{observer.position(), observer.total(), 0, request->dryRun};
        if (run.finalMessage == kSuccess) {
            // A success has no entries to report, so the user who named a report file is told that
            // none was made.
            if (!outputs->report.isEmpty())
                printout.noReport();
            printout.summary(summary);
            return kExitSuccess;
        }
        QStringList entries;
        // An empty report path only reads the entries; a path also has the form write the PDF.
        if (!form.errorEntries(outputs->report, &entries))
            return kExitFailure;
        printout.entries(entries, outputs->report);
        summary.entries = entries.size();
        printout.summary(summary);
        return kExitLoggedErrors;
    } catch (const std::exception& e) {
        // By now the driver, observer and printer are gone, while the module is still loaded; its
        // destructor unloads it on return.
        return runFailure(exceptionText(e));
    }
}

} // namespace varnel

#include "run_command.moc"
