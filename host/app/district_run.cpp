/*
 * Runs one payroll process over several companies by starting this same program once per company
 * and gathering what the children print. runDistrictCommand checks the options, reads the
 * companies from the database, works out each one's output files and hands a vector of CompanyRun
 * records to District. District is driven by an event loop: QProcess signals feed text into a
 * record, the end of a child settles its outcome and frees a place for the next company. Console
 * text is printed in list order, whatever order the children end in. Afterwards the records give
 * the exit code, the combined register and the closing table.
 */
#include "district_run.h"

#include "command_output.h"
#include "database_check.h"
#include "database_url.h"
#include "district_claims.h"
#include "district_progress.h"
#include "exit_codes.h"
#include "password_prompt.h"
#include "run_outputs.h"
#include "run_summary.h"
#include "terminal_output.h"

#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/atomic_file.h"
#include "host/runtime/csv_writer.h"
#include "host/runtime/exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include <csignal>

#include <sys/prctl.h>

namespace varnel {

namespace {

// Also part of the text errorLine looks for: the children's error lines begin with "varnel run: ",
// and that prefix is cut off before the company's code is put in.
const char* const kCommand = "run";
constexpr int kMaxJobs = 64;
// Caps only the default; --jobs may ask for as many as kMaxJobs.
constexpr int kDefaultJobsLimit = 8;
const QString kAll = QStringLiteral("all");
const QString kListConnection = QStringLiteral("varnel-district-list");

// Waiting and Running are the two passing states. The others are final, and a record that has
// reached one of them is not run again.
enum class Outcome {
    Waiting,
    Running,
    Success,    // "Proceso Terminado Exitosamente"
    WithErrors, // "Proceso Terminado con Errores"
    Busy,       // in progress elsewhere
    Skipped,    // in progress elsewhere, left to it (--skip-busy)
    InputError, // the window refused an input; it would refuse it for every company
    Failed,     // the run ended by an error
    NotStarted, // not started after an input error
};

// The district's exit code is that of the worst outcome.
int severity(Outcome o) {
    // The exit codes can't be compared directly, because their numbers don't follow gravity: a
    // failure is 1 and logged errors are 3. This scale orders them. Success, Skipped and
    // NotStarted share the lowest step, so none of them changes the district's result.
    switch (o) {
    case Outcome::Failed:
        return 5;
    case Outcome::InputError:
        return 4;
    case Outcome::Busy:
        return 3;
    case Outcome::WithErrors:
        return 2;
    default:
        return 1;
    }
}

// Turns an outcome back into the code a single run would have given. Skipped and NotStarted fall
// to the default, but a company is left NotStarted only after another's InputError, which already
// outweighs it.
int exitCodeOf(Outcome o) {
    switch (o) {
    case Outcome::Failed:
        return kExitFailure;
    case Outcome::InputError:
        return kExitUsage;
    case Outcome::Busy:
        return kExitBusy;
    case Outcome::WithErrors:
        return kExitLoggedErrors;
    default:
        return kExitSuccess;
    }
}

QString outcomeText(Outcome o) {
    switch (o) {
    case Outcome::Waiting:
    case Outcome::Running:
        return QStringLiteral("sin terminar");
    case Outcome::Success:
        return QStringLiteral("exitoso");
    case Outcome::WithErrors:
        return QStringLiteral("con errores");
    case Outcome::Busy:
        return QStringLiteral("en curso en otro proceso");
    case Outcome::Skipped:
        return QStringLiteral("omitida: en curso en otro proceso");
    case Outcome::InputError:
        return QStringLiteral("error de entrada");
    case Outcome::Failed:
        return QStringLiteral("falló");
    case Outcome::NotStarted:
        return QStringLiteral("no iniciada");
    }
    // The switch has no default, so a compiler that checks switches can point out a new outcome
    // without a text. This return serves values outside the enumerators.
    return {};
}

// Reads a child's exit code. A code not listed here, kExitFailure among them, counts as Failed.
// Busy can still come from a child after the district has claimed the company, so skipBusy is
// applied here as well as in startNext.
Outcome outcomeOfExit(int code, bool skipBusy) {
    switch (code) {
    case kExitSuccess:
        return Outcome::Success;
    case kExitLoggedErrors:
        return Outcome::WithErrors;
    case kExitBusy:
        return skipBusy ? Outcome::Skipped : Outcome::Busy;
    case kExitUsage:
        return Outcome::InputError;
    default:
        return Outcome::Failed;
    }
}

// ended uses this to ignore a second report of the same process, and printEnded uses it to decide
// how far it may print.
bool isFinal(Outcome o) {
    return o != Outcome::Waiting && o != Outcome::Running;
}

// One company's place in the district, filled in stages: code and files before the run, process
// and clock in start, the texts while it runs, and outcome, summary and seconds in ended. Signal
// handlers hold references to these records, so they must stay where they are until District::run
// returns.
struct CompanyRun {
    qint16 code = 0;
    RunOutputs outputs;
    QString registerCsv; // the CSV register the combined one is made of; empty: none
    Outcome outcome = Outcome::Waiting;
    std::optional<RunSummary> summary;
    double seconds = 0;
    QByteArray out;
    QByteArray pendingError; // standard error after its last full line
    std::unique_ptr<QProcess> process;
    // Tells a process that was launched from a company that was claimed elsewhere or never
    // reached; the table shows seconds only for the former.
    bool started = false;
    QElapsedTimer clock;
};

// "1,2,7" in the order given, each once; "all" gives an empty list and sets *all.
std::optional<QList<qint16>> companyList(const QString& text, bool* all, QString* error) {
    *all = text.trimmed().compare(kAll, Qt::CaseInsensitive) == 0;
    // The empty list here means that the codes are still to be read from the database, so callers
    // must look at *all before they use the list.
    if (*all)
        return QList<qint16>();
    QList<qint16> list;
    for (const QString& part : text.split(u',')) {
        // An empty part is an error, not skipped: "1,,2" and "1," are refused, and so is an empty
        // text, which splits into one empty part.
        if (part.trimmed().isEmpty()) {
            *error = QStringLiteral("--company lleva códigos de empresa separados por comas "
                                    "(1,2,7) o all, no '%1'")
                         .arg(text);
            return std::nullopt;
        }
        const std::optional<qint16> code = companyCode(part, error);
        if (!code)
            return std::nullopt;
        // Keeps the first place of a repeated code: "2,1,2" gives 2, 1. A duplicate would
        // otherwise start two runs of the same company.
        if (!list.contains(*code))
            list.append(*code);
    }
    return list;
}

// The companies of GN_EMPRE, or only those with teachers, in code order. Throws
// Exception(NotFound) for a database without the payroll schema, DatabaseError.
QList<qint16> readCompanies(const ConnectionSettings& settings, bool withTeachers) {
    // Declared before db and query, so it runs after both are destroyed. Qt warns about a
    // connection that is removed while objects still use it.
    const auto close = qScopeGuard([] { closeSqlConnection(kListConnection); });
    QSqlDatabase db = openSqlConnection(settings, kListConnection);
    // The schema check is made only for drivers that don't store the database in a file.
    if (!SqlDialect::forDriver(settings.driver).storesInFile()) {
        const QString problem =
            payrollSchemaProblem(db, settings.driver, databaseDisplayName(settings));
        if (!problem.isEmpty())
            throw Exception(problem, ErrorKind::NotFound);
    }
    QSqlQuery query(db);
    const QString sql =
        withTeachers ? QStringLiteral("SELECT e.COD_EMPR FROM GN_EMPRE e WHERE EXISTS (SELECT 1 "
                                      "FROM NM_DHODO h WHERE h.COD_EMPR = e.COD_EMPR) ORDER BY "
                                      "e.COD_EMPR")
                     : QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR");
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
    QList<qint16> codes;
    while (query.next())
        codes.append(qint16(query.value(0).toInt()));
    return codes;
}

int defaultJobs() {
    // With 4 hardware threads this gives 4, with 16 it gives 8, and it never gives less than 1,
    // without which startNext could start nothing.
    return std::clamp(QThread::idealThreadCount(), 1, kDefaultJobsLimit);
}

// The records of CSV text, each with its line end.
QList<QByteArray> csvRecords(const QByteArray& csv) {
    // A line feed ends a record only outside quotes. A doubled quote inside a cell flips the flag
    // twice and so leaves it as it was. For example, a cell "x\ny" stays within one record
    // although it holds a line break.
    QList<QByteArray> records;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted) {
            records.append(csv.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // A last record without a line end gets one; otherwise the next company's first row would be
    // joined to it in the combined register.
    if (start < csv.size())
        records.append(csv.mid(start) + "\r\n");
    return records;
}

// One district run: the companies, the processes running them, what they said.
class District {
public:
    struct Settings {
        ConnectionSettings connection;
        QStringList arguments; // of every company's run, without --company and its files
        QString password;
        int jobs = 1;
        bool skipBusy = false;
        bool quiet = false;
    };

    // The companies and claims are held by reference and must outlive this object. The progress
    // reads m_settings, not the parameter, which has been moved from by then; this relies on
    // m_settings being declared before m_progress.
    District(Settings settings, std::vector<CompanyRun>& companies, DistrictClaims& claims)
        : m_settings(std::move(settings))
        , m_companies(companies)
        , m_claims(claims)
        , m_progress(int(companies.size()), !m_settings.quiet) {}

    // Runs every company; answers when the last has ended.
    void run() {
        // Companies may all be settled here without a process, for instance when each is claimed
        // elsewhere. The quit() that startNext calls then comes before the loop runs and has no
        // effect, so exec() is entered only if something is running.
        startNext();
        if (m_running > 0)
            m_loop.exec();
        m_progress.close();
        printEnded();
        // Each refused child prints the same hint. errorLine holds it back and it is written once,
        // after all the errors.
        if (m_usageHint)
            standardError() << usageHint(kCommand) << "\n";
        standardError().flush();
    }

private:
    // Fills the free places, then prints what can be printed. It is called at the start and again
    // from ended. Companies settled without a process don't raise m_running, so the loop goes
    // straight on to the next one.
    void startNext() {
        while (m_running < m_settings.jobs && m_next < m_companies.size()) {
            CompanyRun& company = m_companies[m_next++];
            // After an input error the rest of the list is marked in one pass, since nothing here
            // takes up a place. Runs already in progress go on to their end.
            if (m_stopStarting) {
                company.outcome = Outcome::NotStarted;
                continue;
            }
            bool taken = false;
            try {
                taken = m_claims.take(company.code);
            } catch (const std::exception& e) {
                // A claim that can't be made fails this company alone; the loop goes on with the
                // others.
                fail(company, exceptionText(e));
                continue;
            }
            if (!taken) {
                // Another host of the district has it, running or done.
                company.outcome = m_settings.skipBusy ? Outcome::Skipped : Outcome::Busy;
                if (!m_settings.skipBusy)
                    companyError(company, kBusyMessage + QString::number(company.code));
                m_progress.finished(company.code, outcomeText(company.outcome), 0);
                continue;
            }
            start(company);
        }
        // The loop above stops when the places are full or the list is used up. As jobs is at
        // least 1, no running process here means that no company is left, and the event loop can
        // end.
        printEnded();
        if (m_running == 0)
            m_loop.quit();
    }

    void start(CompanyRun& company) {
        QStringList arguments = m_settings.arguments;
        // The single code, with no comma, makes the child an ordinary run. The output options
        // follow with this company's own names.
        arguments << QStringLiteral("--company") << QString::number(company.code);
        if (!company.outputs.report.isEmpty())
            arguments << QStringLiteral("--report") << company.outputs.report;
        // The register the user asked for is also the source of the combined one, so the child
        // writes it once. Without it, registerCsv names a temporary file, or is empty when no
        // combined register is wanted.
        const QString registerFile = company.outputs.registerFile.isEmpty()
                                         ? company.registerCsv
                                         : company.outputs.registerFile;
        if (!registerFile.isEmpty())
            arguments << QStringLiteral("--register") << registerFile;
        if (!company.outputs.explain.isEmpty())
            arguments << QStringLiteral("--explain") << company.outputs.explain;

        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password goes through the environment because a command line can be seen in process
        // listings. An empty one is not set, leaving the inherited environment as it is.
        if (!m_settings.password.isEmpty())
            environment.insert(QStringLiteral("VARNEL_DB_PASSWORD"), m_settings.password);
        process->setProcessEnvironment(environment);
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments(arguments);
        // Children share the terminal with the district, so none may wait for input there: a read
        // from standard input ends at once.
        process->setStandardInputFile(QProcess::nullDevice());
        // A district that is ended takes its companies' runs with it.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QProcess* p = process.get();
        QObject::connect(p, &QProcess::readyReadStandardOutput,
                         [p, &company] { company.out += p->readAllStandardOutput(); });
        QObject::connect(p, &QProcess::readyReadStandardError,
                         [this, &company] { readErrors(company); });
        // A normal exit gives a code from 0 to 255, so -1 is free to mean a crash or a process
        // that never started.
        QObject::connect(p, &QProcess::finished,
                         [this, &company](int code, QProcess::ExitStatus s) {
                             ended(company, s == QProcess::NormalExit ? code : -1);
                         });
        // A crash is also announced here, but finished follows it and deals with it. A failed
        // start is the case for which finished can't be counted on.
        QObject::connect(p, &QProcess::errorOccurred, [this, &company](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                ended(company, -1);
        });
        // The record must be complete before p->start(), because the handlers use company.process
        // and ended relies on the Running state and the clock.
        company.process = std::move(process);
        company.started = true;
        company.outcome = Outcome::Running;
        company.clock.start();
        ++m_running;
        m_progress.started(company.code);
        p->start();
    }

    // Output arrives in pieces that may stop mid-line. Full lines are handled at once and the rest
    // waits in pendingError: "ab\ncd" handles "ab" and keeps "cd" until more comes or the process
    // ends. Decoding whole lines also keeps a multibyte character from being cut in two.
    void readErrors(CompanyRun& company) {
        company.pendingError += company.process->readAllStandardError();
        for (qsizetype end; (end = company.pendingError.indexOf('\n')) >= 0;) {
            const QString line = QString::fromLocal8Bit(company.pendingError.left(end));
            company.pendingError.remove(0, end + 1);
            errorLine(company, line);
        }
    }

    // Sorts a child's line into progress for the board, the usage hint to be shown once, or an
    // error. "varnel run: text" from company 7 becomes "varnel run: empresa 7: text"; a line
    // without the prefix is kept whole.
    void errorLine(CompanyRun& company, const QString& line) {
        if (const auto progress = TerminalProgress::parse(line)) {
            m_progress.advanced(company.code, progress->first, progress->second);
            return;
        }
        if (line == usageHint(kCommand)) {
            m_usageHint = true;
            return;
        }
        const QString prefix = QStringLiteral("varnel %1: ").arg(QLatin1String(kCommand));
        const QString message = line.startsWith(prefix) ? line.mid(prefix.size()) : line;
        // Left to the run that has the company, as asked.
        if (m_settings.skipBusy && message.startsWith(kBusyMessage))
            return;
        companyError(company, message);
    }

    // Errors go through the progress object, not straight to standard error, so that they land
    // above the board without breaking it.
    void companyError(const CompanyRun& company, const QString& message) {
        m_progress.line(QStringLiteral("varnel %1: empresa %2: %3")
                            .arg(QLatin1String(kCommand))
                            .arg(company.code)
                            .arg(terminalText(message)));
    }

    void fail(CompanyRun& company, const QString& message) {
        company.outcome = Outcome::Failed;
        companyError(company, message);
    }

    void ended(CompanyRun& company, int exitCode) {
        // The return also protects the lines below: company.process has been released by then and
        // is null.
        if (isFinal(company.outcome))
            return; // a process that failed to start may also report its end
        // What is still buffered is read before the outcome is settled, because the summary is
        // looked for in this text and printEnded shows it as soon as the outcome is final. An
        // unfinished last error line is handled as a full one.
        company.out += company.process->readAllStandardOutput();
        readErrors(company);
        if (!company.pendingError.isEmpty())
            errorLine(company, QString::fromLocal8Bit(company.pendingError));
        company.pendingError.clear();
        company.seconds = company.clock.nsecsElapsed() / 1e9;
        if (exitCode < 0) {
            fail(company, company.process->error() == QProcess::FailedToStart
                              ? QStringLiteral("no se pudo iniciar %1: %2")
                                    .arg(company.process->program(), company.process->errorString())
                              : QStringLiteral("el proceso de la empresa terminó de forma "
                                               "anormal"));
        } else {
            company.outcome = outcomeOfExit(exitCode, m_settings.skipBusy);
        }
        // Searches from the last line backwards and stops at the first that parses, so the latest
        // summary wins. A run that printed none leaves it empty, and the table shows dashes.
        const QList<QByteArray> lines = company.out.split('\n');
        for (auto it = lines.crbegin(); it != lines.crend() && !company.summary; ++it)
            company.summary = parseRunSummary(QString::fromLocal8Bit(*it));
        // Must be set before startNext is called below, or one more company would start with the
        // same refused input.
        if (company.outcome == Outcome::InputError)
            m_stopStarting = true;
        m_progress.finished(company.code, outcomeText(company.outcome), company.seconds);
        // This runs inside a signal of the process itself, so deleting it here would destroy the
        // sender in mid-call. It is released to the event loop, which deletes it later.
        company.process.release()->deleteLater();
        --m_running;
        startNext();
    }

    // The lines of each company that has ended, in the order of the list.
    void printEnded() {
        bool printed = false;
        // Stops at the first company that hasn't ended. With 1, 2, 7 running and 2 ending first,
        // nothing is printed; when 1 ends, 1 and 2 come out together. m_printed keeps the place
        // between calls, and moves on in quiet mode too.
        while (m_printed < m_companies.size() && isFinal(m_companies[m_printed].outcome)) {
            const CompanyRun& company = m_companies[m_printed++];
            if (m_settings.quiet)
                continue;
            // The board is cleared once, before the first text of this call, and redrawn once
            // after the last.
            if (!printed)
                m_progress.clearBoard();
            printed = true;
            QTextStream& out = standardOutput();
            out << QStringLiteral("Empresa %1:").arg(company.code);
            if (company.out.isEmpty())
                out << " " << outcomeText(company.outcome) << "\n";
            else
                out << "\n" << QString::fromLocal8Bit(company.out);
            if (!company.out.isEmpty() && !company.out.endsWith('\n'))
                out << "\n";
            out.flush();
        }
        if (printed)
            m_progress.redraw();
    }

    Settings m_settings;
    std::vector<CompanyRun>& m_companies;
    DistrictClaims& m_claims;
    DistrictProgress m_progress;
    QEventLoop m_loop;
    // m_next is the first company not yet taken up and m_printed the first not yet printed. Both
    // only grow, and m_printed can't pass m_next because a waiting company isn't final.
    size_t m_next = 0;
    size_t m_printed = 0;
    int m_running = 0;
    bool m_stopStarting = false;
    bool m_usageHint = false;
};

// One row per company in list order, then the totals. Teachers and entries add up whatever
// summaries were found, while the count of processed companies takes only those that ended with or
// without logged errors.
void printTable(const std::vector<CompanyRun>& companies, double seconds) {
    QTextStream& out = standardOutput();
    const auto row = [&](const QString& a, const QString& b, const QString& c, const QString& d,
                         const QString& e) {
        out << QStringLiteral("%1 %2 %3 %4  %5\n").arg(a, 7).arg(b, 8).arg(c, 8).arg(d, 8).arg(e);
    };
    row(QStringLiteral("empresa"), QStringLiteral("docentes"), QStringLiteral("entradas"),
        QStringLiteral("segundos"), QStringLiteral("resultado"));
    int teachers = 0;
    qsizetype entries = 0;
    int processed = 0;
    for (const CompanyRun& c : companies) {
        const bool ran = c.summary.has_value();
        if (ran) {
            teachers += c.summary->processed;
            entries += c.summary->entries;
        }
        if (c.outcome == Outcome::Success || c.outcome == Outcome::WithErrors)
            ++processed;
        row(QString::number(c.code),
            ran ? QString::number(c.summary->processed) : QStringLiteral("-"),
            ran ? QString::number(c.summary->entries) : QStringLiteral("-"),
            c.started ? QString::number(c.seconds, 'f', 1) : QStringLiteral("-"),
            outcomeText(c.outcome));
    }
    // The seconds are elapsed time for the whole district, not the sum of the column: two
    // companies of 10 s run side by side add about 10, not 20.
    row(QStringLiteral("total"), QString::number(teachers), QString::number(entries),
        QString::number(seconds, 'f', 1),
        QStringLiteral("%1 de %2 empresas procesadas").arg(processed).arg(companies.size()));
    out.flush();
}

} // namespace

// One company alone also counts as a district when an option such as --jobs is given. The
// arguments built for the children must therefore hold none of these options, or a child would be
// taken for a district itself.
bool isDistrictRun(const QCommandLineParser& parser, const RunOptions& options) {
    const QString company = parser.value(options.login.company).trimmed();
    return company.contains(u',') || company.compare(kAll, Qt::CaseInsensitive) == 0 ||
           parser.isSet(options.jobs) || parser.isSet(options.skipBusy) ||
           parser.isSet(options.combinedRegister);
}

QByteArray combinedRegisterCsv(const QList<std::pair<qint16, QByteArray>>& registers) {
    QByteArray out;
    bool header = false;
    for (const auto& [company, csv] : registers) {
        const QList<QByteArray> records = csvRecords(csv);
        for (qsizetype i = 0; i < records.size(); ++i) {
            // Record 0 of each register is its header, kept from the first register and dropped
            // from the later ones. Two registers with a header and two rows each give five
            // records.
            if (i == 0 && header)
                continue;
            const CsvWriter::Cell cell = i == 0 ? CsvWriter::text(QStringLiteral("Empresa"))
                                                : CsvWriter::number(QString::number(company));
            out += CsvWriter::field(cell).toUtf8() + ',' + records[i];
        }
        header = true;
    }
    return out;
}

int runDistrictCommand(const QCommandLineParser& parser, const RunOptions& o,
                       std::optional<QString>& environmentPassword) {
    const auto usageError = [](const QString& message) {
        return reportUsageError(kCommand, message);
    };
    // For values that are well formed but that the database doesn't bear out, such as an unknown
    // company: reported as a failure, yet with the usage exit code.
    const auto inputError = [](const QString& message) {
        reportFailure(kCommand, message);
        return kExitUsage;
    };
    QString why;
    std::optional<RunRequest> request = runRequest(parser, o, true, &why);
    if (!request)
        return usageError(why);
    ConnectionSettings& connection = request->host.connection;
    bool all = false;
    const std::optional<QList<qint16>> listed =
        companyList(parser.value(o.login.company), &all, &why);
    if (!listed)
        return usageError(why);

    // An explicit --jobs is checked even where a database kept in a file then brings it down to 1,
    // so 0 or 65 is refused for any driver.
    int jobs = defaultJobs();
    if (parser.isSet(o.jobs)) {
        bool ok = false;
        jobs = parser.value(o.jobs).trimmed().toInt(&ok);
        if (!ok || jobs < 1 || jobs > kMaxJobs)
            return usageError(QStringLiteral("--jobs lleva un número de 1 a %1, no '%2'")
                                  .arg(kMaxJobs)
                                  .arg(parser.value(o.jobs)));
    }
    // One file has one writer: measured, companies at once took longer than one after another.
    if (SqlDialect::forDriver(connection.driver).storesInFile())
        jobs = 1;

    // With "all" the number of companies isn't known yet, so the pattern is required in any case.
    // A list such as "3,3" has been reduced to one company and may name a plain file.
    if (all || listed->size() > 1)
        for (const QCommandLineOption* option : o.perCompanyOutputs())
            if (parser.isSet(*option) && !parser.value(*option).contains(kCompanyPattern))
                return usageError(QStringLiteral("--%1 nombra un solo archivo para varias "
                                                 "empresas: ponga %2 en el nombre, que cada "
                                                 "empresa cambia por su código")
                                      .arg(option->names().constLast(), kCompanyPattern));
    QString combinedPath;
    if (parser.isSet(o.combinedRegister)) {
        const QString value = parser.value(o.combinedRegister);
        if (!value.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            return usageError(QStringLiteral("--combined-register lleva un archivo terminado en "
                                             ".csv"));
        if (parser.isSet(o.registerFile) &&
            !parser.value(o.registerFile).endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            return usageError(QStringLiteral("--combined-register se hace de los registros CSV "
                                             "de las empresas: con él, --register nombra un "
                                             "archivo .csv o no se da"));
        const std::optional<QString> file =
            outputFile(value, QStringLiteral("combined-register"), connection, &why);
        if (!file)
            return usageError(why);
        combinedPath = *file;
    }

    // Asked for after the checks that need no database, so that a mistyped option is reported
    // before any prompt. The clock starts afterwards and leaves out the time spent typing.
    providePassword(connection, environmentPassword, databaseDisplayName(connection));
    QElapsedTimer clock;
    clock.start();

    QList<qint16> codes;
    try {
        // Only "all" is limited to companies with teachers. A company named in the list has just
        // to exist in GN_EMPRE.
        const QList<qint16> known = readCompanies(connection, all);
        if (all) {
            codes = known;
            if (codes.isEmpty())
                return inputError(QStringLiteral("--company all: ninguna empresa de GN_EMPRE "
                                                 "tiene docentes en %1")
                                      .arg(databaseDisplayName(connection)));
        } else {
            for (const qint16 code : *listed)
                if (!known.contains(code))
                    return inputError(
                        QStringLiteral("--company: no existe la empresa %1").arg(code));
            codes = *listed;
        }
    } catch (const Exception& e) {
        return e.kind() == ErrorKind::NotFound
                   ? inputError(QStringLiteral("--database: %1").arg(e.message()))
                   : reportFailure(kCommand, e.message());
    }

    // Lives until this function returns: the children write into the folder and the combined
    // register is read from it after they end. Its destructor removes it.
    QTemporaryDir registers; // the companies' CSV registers, when only the combined one is asked
    // Sized once and never grown, because District's handlers keep references to the elements.
    std::vector<CompanyRun> companies(size_t(codes.size()));
    QSet<QString> files;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        CompanyRun& company = companies[size_t(i)];
        company.code = codes[i];
        const std::optional<RunOutputs> outputs =
            runOutputs(parser, o, company.code, connection, &why);
        if (!outputs)
            return usageError(QStringLiteral("empresa %1: %2").arg(company.code).arg(why));
        company.outputs = *outputs;
        for (const QString& file : {outputs->report, outputs->registerFile, outputs->explain})
            if (!file.isEmpty())
                files.insert(canonicalOutputPath(file));
        if (!combinedPath.isEmpty()) {
            if (!registers.isValid())
                return reportFailure(kCommand, QStringLiteral("no se pudo crear una carpeta "
                                                              "temporal para los registros"));
            company.registerCsv =
                outputs->registerFile.isEmpty()
                    ? registers.filePath(QStringLiteral("registro-%1.csv").arg(company.code))
                    : outputs->registerFile;
        }
    }
    // Writing the combined register over a company's own file would destroy that output. Both
    // sides go through canonicalOutputPath before they are compared.
    if (!combinedPath.isEmpty() && files.contains(canonicalOutputPath(combinedPath)))
        return usageError(QStringLiteral("--combined-register nombra un archivo de una empresa: "
                                         "%1")
                              .arg(combinedPath));

    District::Settings settings;
    settings.connection = connection;
    settings.password = connection.password;
    settings.jobs = jobs;
    settings.skipBusy = parser.isSet(o.skipBusy);
    settings.quiet = parser.isSet(o.quiet);
    // The part of the command line that all companies share; start adds the company and its files.
    // --quiet goes to the children as well as to the district.
    settings.arguments = QStringList{QStringLiteral("run"),
                                     QStringLiteral("--database"),
                                     parser.value(o.login.database).trimmed(),
                                     QStringLiteral("--user"),
                                     request->host.user,
                                     QStringLiteral("--date"),
                                     processDateText(parser.value(o.date)),
                                     QStringLiteral("--weeks"),
                                     parser.value(o.weeks)};
    for (const QCommandLineOption* flag :
         {&o.validateWeeks, &o.subsidy, &o.dryRun, &o.quiet, &o.statistics})
        if (parser.isSet(*flag))
            settings.arguments << QStringLiteral("--") + flag->names().constLast();
    for (const QString& condition : parser.values(o.where))
        settings.arguments << QStringLiteral("--where") << condition;
    if (parser.isSet(o.login.module))
        settings.arguments << QStringLiteral("--module") << parser.value(o.login.module);

    // Made outside the try block so that the claims last through the run and the final wait.
    // startWalking comes before District takes its first company.
    std::unique_ptr<DistrictClaims> claims;
    try {
        claims = std::make_unique<DistrictClaims>(connection);
        claims->startWalking();
    } catch (const std::exception& e) {
        return reportFailure(kCommand, exceptionText(e));
    }
    // Cleared only now, because the claims are made with this connection and the settings had to
    // take their copy of the password first.
    connection.password.clear();

    District(std::move(settings), companies, *claims).run();

    // Takes the gravest outcome, not the highest code: logged errors (3) with a busy company (4)
    // give 4, and a failed company added to them gives 1.
    int worst = kExitSuccess;
    Outcome worstOutcome = Outcome::Success;
    for (const CompanyRun& c : companies)
        if (severity(c.outcome) > severity(worstOutcome)) {
            worstOutcome = c.outcome;
            worst = exitCodeOf(c.outcome);
        }

    // Joins the registers in list order, taking only companies that were processed. If the file
    // can't be written the result becomes a failure, whatever the companies gave.
    if (!combinedPath.isEmpty()) {
        QList<std::pair<qint16, QByteArray>> csv;
        for (const CompanyRun& c : companies) {
            QFile file(c.registerCsv);
            if ((c.outcome == Outcome::Success || c.outcome == Outcome::WithErrors) &&
                file.open(QIODevice::ReadOnly))
                csv.append({c.code, file.readAll()});
        }
        try {
            AtomicFile::writeWhole(combinedPath, combinedRegisterCsv(csv));
            if (!parser.isSet(o.quiet))
                standardOutput() << "Registro conjunto escrito en " << terminalText(combinedPath)
                                 << "\n";
        } catch (const Exception& e) {
            reportFailure(kCommand, e.message());
            worst = kExitFailure;
        }
    }
    printTable(companies, clock.nsecsElapsed() / 1e9);

    try {
        // Comes after the table, so this district's own results are on screen during a wait for
        // others. An error here is reported and the exit code stays as it was.
        claims->finishWalking([] {
            standardError() << "Esperando a que terminen los otros equipos que procesan el "
                               "distrito...\n";
            standardError().flush();
        });
    } catch (const std::exception& e) {
        reportFailure(kCommand, exceptionText(e));
    }
    return worst;
}

} // namespace varnel
