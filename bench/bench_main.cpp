// The month's run against the set-based reference for schools of growing size, on SQLite and
// PostgreSQL: load, copy, run, reference, compare, one line of the table per size and database.

#include "bench/bench_database.h"
#include "bench/reference_run.h"

#include "host/data/connection_settings.h"
#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/data/sql_statement.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"
#include "resources/demo/load_school.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace varnel;
using namespace varnel::bench;

namespace {

// The load, the run's date and the November start of the comparison all take their year from here,
// so they stay in step.
constexpr int kYear = 2025;
constexpr int kCompany = kDemoCompany;

// What runChild() learns of an ended program. The time is in wall-clock seconds from before the
// fork to the end of the wait, so start-up counts.
struct Child {
    double seconds = 0;
    long peakKb = 0;
    // Stays -1 for a child ended by a signal, which has no exit code; measure() treats that as a
    // failure.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors; // standard error: the progress line, and why it failed
};

// Runs a program to its end, timing it and reading its peak resident set from wait4.
Child runChild(const QString& program, const QStringList& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        fail(QStringLiteral("pipe failed"));
    // Read after the end: a file, so that a child writing much to both streams never blocks.
    FILE* errors = std::tmpfile();
    if (!errors)
        fail(QStringLiteral("no temporary file for the child's errors"));
    // argv borrows pointers into these byte arrays, so args must be complete before the pointers
    // are taken and must live until execv.
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // execv searches no PATH, so program must be a path, and it returns only when it fails.
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stream buffers copied by the fork, which exit would
        // run or write a second time. The 127 reaches the caller as exitCode.
        _exit(127);
    }
    // While the parent holds a write end open, the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    Child child;
    char buffer[4096];
    // The pipe is emptied before the wait: a child with more output than the pipe holds would
    // otherwise block in its write while the parent blocked in wait4.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        child.output.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports on this child and what it waited for. getrusage(RUSAGE_CHILDREN) would give
    // the largest peak of all children so far, so a small school after a large one would show the
    // large one's peak.
    wait4(pid, &status, 0, &usage);
    child.seconds = timer.nsecsElapsed() / 1e9;
    // Linux gives ru_maxrss in KiB; main() divides by 1024 for the table.
    child.peakKb = usage.ru_maxrss;
    child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child's descriptor shares its file offset with this one, so after its writes the
    // position is at the end and must go back.
    std::rewind(errors);
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;)
        child.errors.append(buffer, qsizetype(n));
    std::fclose(errors);
    return child;
}

// One line of the results table, for one school size on one backend. The run's time covers a whole
// process with its start-up and connection, while the reference's covers a transaction on a
// connection already open, which matters when reading their ratio.
struct Row {
    int teachers = 0;
    QString backend;
    double load = 0;
    double run = 0;
    double reference = 0;
    double statementsPerTeacher = 0;
    double roundTripsPerTeacher = 0;
    int written = 0; // novelties the reference wrote
    long peakKb = 0;
    bool equal = false;
};

// The plan of one statement, one line a step; markers left unbound (SQLite) or planned
// generically (PostgreSQL), as the run's prepared statements are.
QStringList planOf(const Backend& b, QSqlDatabase& db, const QString& sql) {
    QStringList lines;
    if (b.inFile()) {
        sqlite3_stmt* stmt = nullptr;
        // EXPLAIN QUERY PLAN goes through SQLite's own API, where parameters never bound count as
        // NULL and need no values.
        const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
        if (sqlite3_prepare_v2(sqliteHandle(db), text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("(no plan: %1)")
                        .arg(QString::fromUtf8(sqlite3_errmsg(sqliteHandle(db))))};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        return lines;
    }
    int markers = 0;
    const QString numbered = numberedMarkers(sql, &markers);
    QSqlQuery q(db);
    if (markers == 0) { // CREATE TABLE ... AS cannot be prepared, but can be explained
        if (q.exec(QStringLiteral("EXPLAIN ") + sql))
            while (q.next())
                lines << q.value(0).toString();
        else
            lines << QStringLiteral("(no plan: %1)").arg(q.lastError().databaseText());
        return lines;
    }
    // EXECUTE needs one argument per marker, whatever its value: two markers give
    // bench_plan(NULL,NULL).
    QStringList nulls;
    for (int i = 0; i < markers; ++i)
        nulls << QStringLiteral("NULL");
    if (!q.exec(QStringLiteral("PREPARE bench_plan AS ") + numbered))
        return {QStringLiteral("(no plan: %1)").arg(q.lastError().databaseText())};
    const QString execute =
        markers ? QStringLiteral("EXPLAIN EXECUTE bench_plan(%1)").arg(nulls.join(u','))
                : QStringLiteral("EXPLAIN EXECUTE bench_plan");
    // EXPLAIN without ANALYZE plans the statement and does not execute it, so an INSERT or DELETE
    // changes no rows.
    if (q.exec(execute))
        while (q.next())
            lines << q.value(0).toString();
    else
        lines << QStringLiteral("(no plan: %1)").arg(q.lastError().databaseText());
    // The name must be free again, as the next PREPARE bench_plan on this connection would fail.
    q.exec(QStringLiteral("DEALLOCATE bench_plan"));
    return lines;
}

// Whether a plan reads a whole table where an index could serve.
bool readsWholeTable(const Backend& b, const QStringList& plan) {
    // SQLite writes SCAN for a walk over all rows and SEARCH for a lookup. "SCAN t" matches, while
    // "SCAN t USING COVERING INDEX i" does not, because the lookahead refuses a line that goes on
    // to name an index.
    static const QRegularExpression sqliteScan(QStringLiteral("^SCAN (?!.*USING .*INDEX)"));
    for (const QString& line : plan) {
        // PostgreSQL indents its steps and begins them with an arrow: "  ->  Seq Scan on t"
        // becomes "Seq Scan on t". contains() also finds "Parallel Seq Scan".
        const QString step = line.trimmed().remove(QRegularExpression(QStringLiteral("^->\\s*")));
        if (b.inFile() ? sqliteScan.match(step).hasMatch()
                       : step.contains(QLatin1String("Seq Scan")))
            return true;
    }
    return false;
}

// Each distinct statement the run prepared, with its plan.
void printPlans(const Backend& b, const QString& database, const QString& traceFile) {
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("the run wrote no statement trace to %1").arg(traceFile));
    // A statement may stand in the trace many times, one to a line. The set finds the repeats and
    // the list keeps the order of first appearance.
    QStringList statements;
    QSet<QString> seen;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !seen.contains(line)) {
            seen.insert(line);
            statements << line;
        }
    }
    int whole = 0;
    {
        QSqlDatabase db = openSqlConnection(settingsOf(b, database), QStringLiteral("bench-plan"));
        // Without it EXECUTE could be planned for the NULLs that planOf() passes, and a comparison
        // with NULL lets PostgreSQL leave out the very scan to be shown. A generic plan does not
        // depend on the values.
        if (!b.inFile())
            QSqlQuery(db).exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        out() << "Plans of the run's " << statements.size() << " statements (" << b.name << "):\n";
        for (const QString& sql : statements) {
            const QStringList plan = planOf(b, db, sql);
            // A list asked for whole (the companies of the selector) is read whole by design.
            static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
            // A statement without the word WHERE is labelled (all rows) and adds nothing to whole,
            // whatever its plan; one with WHERE is checked by readsWholeTable().
            const bool asked = !where.match(sql).hasMatch();
            const bool scan = !asked && readsWholeTable(b, plan);
            whole += scan ? 1 : 0;
            out() << (scan ? "  WHOLE TABLE  " : asked ? "  (all rows)  " : "  ") << sql << "\n";
            for (const QString& line : plan)
                out() << "      " << line << "\n";
        }
        out() << whole << " of " << statements.size()
              << " statements with conditions read a whole table.\n";
        out().flush();
    }
    closeSqlConnection(QStringLiteral("bench-plan"));
}

// The month's run as the bench asks for it.
ReferenceInputs inputsAt(TDateTime processDate) {
    // These values repeat the command-line arguments that measure() gives the program: four weeks,
    // week validation, subsidy and user BENCH. Change both together, or the two sides compute
    // different months and the comparison fails.
    ReferenceInputs inputs;
    inputs.company = kCompany;
    inputs.processDate = processDate;
    inputs.weeks = 4;
    inputs.validateWeeks = true;
    inputs.subsidy = true;
    inputs.user = QStringLiteral("BENCH");
    return inputs;
}

// An earlier run of the month for one teacher in three, so that the run and the reference
// both remove novelties and write them again: what the reference writes, under another user.
// For one of those in three the payroll has taken up the subsidy novelty (no longer pending),
// which stays and gets the new count.
void seedEarlierRun(const Backend& b, const QString& database) {
    const SqlDialect& dialect = SqlDialect::forDriver(b.driver);
    const TDateTime P = fromQDate(schoolProcessDate(kYear));
    {
        QSqlDatabase db = openSqlConnection(settingsOf(b, database), QStringLiteral("bench-seed"));
        db.transaction();
        ReferenceInputs inputs = inputsAt(P);
        // The user name marks the seeded rows, by which the DELETE and UPDATE below pick them.
        inputs.user = QStringLiteral("ANTES");
        runReference(db, dialect, inputs);
        const QVariantMap values = {
            {QStringLiteral("company"), kCompany},
            {QStringLiteral("from"), dialect.bindDateTime(fromQDate(QDate(kYear, 11, 1)))},
            {QStringLiteral("subsidy"), kDemoTransportConcept}};
        // Seeded rows stay for employee codes divisible by 3 and go for the rest. Then the codes
        // divisible by 9 have their subsidy row set to state P and quantity 99: code 10 ends with
        // no seeded rows, 12 with its rows unchanged, 18 with its rows and the subsidy one
        // altered.
        execWithValues(db,
                       QStringLiteral("DELETE FROM NM_NOVED WHERE cod_empr = :company AND "
                                      "act_usua = 'ANTES' AND fec_pago >= :from AND "
                                      "CAST(cod_empl AS INTEGER) % 3 <> 0"),
                       values, QStringLiteral("Earlier run"));
        execWithValues(db,
                       QStringLiteral("UPDATE NM_NOVED SET est_nove = 'P', can_nove = 99 WHERE "
                                      "cod_empr = :company AND act_usua = 'ANTES' AND "
                                      "fec_pago >= :from AND cod_conc = :subsidy AND "
                                      "CAST(cod_empl AS INTEGER) % 9 = 0"),
                       values, QStringLiteral("Earlier run"));
        db.commit();
        // What autovacuum would have done by the time a clerk runs the month; both copies
        // inherit it from their template.
        if (!b.inFile())
            QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }
    // The session must end here, because PostgreSQL refuses to copy a template database that
    // others are connected to, and measure() copies this one next.
    closeSqlConnection(QStringLiteral("bench-seed"));
}

// Loads a school, seeds the earlier run and makes two copies, then lets the program work on one
// and the reference on the other and compares the novelties. A child that fails ends the
// benchmark, while a difference in rows is printed and recorded in the Row.
Row measure(const QString& varnel, const Backend& b, int teachers, int history, const QString& dir,
            bool verbose) {
    Row row;
    row.teachers = teachers;
    row.backend = b.name;
    // For 1000 teachers the names are school_1000.db, school_1000.db.run and school_1000.db.ref in
    // dir on SQLite, and bench_school_1000, bench_school_1000_run and bench_school_1000_ref on
    // PostgreSQL.
    const QString base = b.inFile() ? dir + QStringLiteral("/school_%1.db").arg(teachers)
                                    : QStringLiteral("bench_school_%1").arg(teachers);
    const QString runDb =
        b.inFile() ? base + QStringLiteral(".run") : base + QStringLiteral("_run");
    const QString refDb =
        b.inFile() ? base + QStringLiteral(".ref") : base + QStringLiteral("_ref");
    createDatabase(b, base);
    const Child load = runChild(
        varnel, {QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                 urlOf(b, base), QStringLiteral("--demo"), QStringLiteral("--year"),
                 QString::number(kYear), QStringLiteral("--teachers"), QString::number(teachers),
                 QStringLiteral("--history"), QString::number(history)});
    if (load.exitCode != 0)
        fail(QStringLiteral("varnel db init failed for %1 teachers on %2:\n%3")
                 .arg(teachers)
                 .arg(b.name, QString::fromLocal8Bit(load.errors)));
    row.load = load.seconds;
    seedEarlierRun(b, base);
    // Copying after the load and the seeding gives both sides the same rows to start from, for the
    // price of one load.
    createDatabase(b, runDb, base);
    createDatabase(b, refDb, base);

    // The month as a clerk runs it: every teacher, four weeks, week validation and subsidy.
    QStringList runArgs = {QStringLiteral("run"),
                           QStringLiteral("--database"),
                           urlOf(b, runDb),
                           QStringLiteral("--company"),
                           QString::number(kCompany),
                           QStringLiteral("--user"),
                           QStringLiteral("BENCH"),
                           QStringLiteral("--date"),
                           schoolProcessDate(kYear).toString(QStringLiteral("dd/MM/yyyy")),
                           QStringLiteral("--weeks"),
                           QStringLiteral("4"),
                           QStringLiteral("--validate-weeks"),
                           QStringLiteral("--subsidy"),
                           QStringLiteral("--statistics")};
    const QString traceFile =
        dir + QStringLiteral("/statements_%1_%2.txt").arg(teachers).arg(b.driver);
    // The child inherits the variable through the fork. It is removed right after the run, so the
    // next load is not traced as well.
    if (verbose)
        qputenv("VARNEL_STATEMENT_TRACE", traceFile.toLocal8Bit());
    const Child run = runChild(varnel, runArgs);
    qunsetenv("VARNEL_STATEMENT_TRACE");
    // 3: the run logged entries (the demo school has teachers the run reports).
    if (run.exitCode != 0 && run.exitCode != 3)
        fail(QStringLiteral("the run failed (%1):\n%2%3")
                 .arg(run.exitCode)
                 .arg(QString::fromLocal8Bit(run.output), QString::fromLocal8Bit(run.errors)));
    row.run = run.seconds;
    row.peakKb = run.peakKb;
    // A line with "5200 (5.2 por docente)" after the colon yields 5.2, the figure per teacher. If
    // the program's wording changes, nothing matches and the columns stay at 0.
    static const QRegularExpression statements(QStringLiteral(
        "^Sentencias enviadas al servidor de datos: \\d+ \\(([0-9.]+) por docente\\)"));
    static const QRegularExpression roundTrips(
        QStringLiteral("^Viajes a la base de datos: \\d+ \\(([0-9.]+) por docente\\)"));
    for (const QByteArray& line : run.output.split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (const auto m = statements.match(text); m.hasMatch())
            row.statementsPerTeacher = m.captured(1).toDouble();
        else if (const auto t = roundTrips.match(text); t.hasMatch())
            row.roundTripsPerTeacher = t.captured(1).toDouble();
        else if (verbose && !text.isEmpty())
            out() << text << "\n";
    }
    if (verbose)
        printPlans(b, runDb, traceFile);

    const SqlDialect& dialect = SqlDialect::forDriver(b.driver);
    const TDateTime P = fromQDate(schoolProcessDate(kYear));
    {
        QSqlDatabase db = openSqlConnection(settingsOf(b, refDb), QStringLiteral("bench-ref"));
        if (verbose)
            out() << "Plans of the reference's statements (" << b.name << "):\n";
        // Handed to runReference() to print a statement's plan. toPositional() comes first because
        // planOf() works on positional markers and not on names.
        const auto plan = [&](const ReferenceStatement& statement) {
            // Picks the statements whose plan tells something: CREATE TEMPORARY TABLE t AS passes,
            // while CREATE INDEX has no plan and is left out.
            static const QRegularExpression reads(
                QStringLiteral("^\\s*(CREATE TEMPORARY TABLE \\w+ AS|INSERT|UPDATE|DELETE)"));
            if (!verbose || !reads.match(statement.sql).hasMatch())
                return;
            out() << "  " << statement.name << "\n";
            for (const QString& line : planOf(b, db, toPositional(statement.sql).sql))
                out() << "      " << line << "\n";
        };
        QElapsedTimer timer;
        // The reference's time is the sum of three parts: the begin, the seconds runReference()
        // reports and the commit. The restart drops what the timer counted during runReference(),
        // so 0.001, 0.800 and 0.050 give 0.851.
        timer.start();
        db.transaction();
        const double begun = timer.nsecsElapsed() / 1e9;
        const ReferenceResult reference = runReference(db, dialect, inputsAt(P), plan);
        timer.restart();
        db.commit();
        row.reference = begun + reference.seconds + timer.nsecsElapsed() / 1e9;
        row.written = reference.inserted;
        if (verbose) {
            out() << "The reference removed " << reference.deleted << " earlier novelties, "
                  << "replaced the quantity of " << reference.updated << " and wrote "
                  << reference.inserted << ":\n";
            for (const auto& [name, seconds] : reference.steps)
                out() << QStringLiteral("  %1 s  %2\n").arg(seconds, 8, 'f', 3).arg(name);
        }
        out().flush();
    }
    {
        QSqlDatabase runConn = openSqlConnection(settingsOf(b, runDb), QStringLiteral("bench-run"));
        // The reference's connection is still open under its name, as it is closed after both
        // blocks.
        QSqlDatabase refConn = QSqlDatabase::database(QStringLiteral("bench-ref"));
        // Rows are compared from the first day of the process month. Earlier ones came with the
        // copy, and the totals still show it when the two sides end with a different number of
        // rows.
        const TDateTime M = fromQDate(QDate(kYear, 11, 1));
        const NoveltyRows byRun = readNovelties(runConn, dialect, kCompany, M);
        const NoveltyRows byRef = readNovelties(refConn, dialect, kCompany, M);
        row.equal = byRun.rows == byRef.rows && byRun.sequences == byRef.sequences &&
                    byRun.total == byRef.total;
        if (!row.equal) {
            QTextStream err(stderr);
            err << "Run and reference differ (" << teachers << " teachers, " << b.name << "; rows "
                << byRun.total << " and " << byRef.total << "):\n";
            for (const QString& d : differences(byRef.rows, byRun.rows))
                err << "  " << d << "\n";
            for (const QString& d : differences(byRef.sequences, byRun.sequences))
                err << "  sequence " << d << "\n";
        }
    }
    // Both sessions must end before the drops, since PostgreSQL refuses to drop a database in use.
    closeSqlConnection(QStringLiteral("bench-run"));
    closeSqlConnection(QStringLiteral("bench-ref"));
    // When kept, the PostgreSQL databases stay in the cluster until a later benchmark of the same
    // size replaces them through createDatabase().
    if (qEnvironmentVariableIsEmpty("VARNEL_BENCH_KEEP"))
        for (const QString& name : {base, runDb, refDb})
            dropDatabase(b, name);
    return row;
}

} // namespace

int main(int argc, char** argv) {
    // The run's date is written as a clerk in Colombia writes it.
    qputenv("VARNEL_LOCALE", "es_CO");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the month's run (week validation and subsidy on, every teacher of the demo\n"
        "school, an earlier run's rows to delete and increase) against the same month as a\n"
        "few set-based statements on an identical copy of the database, for schools of each\n"
        "size, and checks that both wrote the same novelties."));
    const QCommandLineOption sizes(
        QStringLiteral("teachers"),
        QStringLiteral("Comma-separated school sizes (1000,3000,10000)."), QStringLiteral("list"),
        QStringLiteral("1000,3000,10000"));
    const QCommandLineOption history = historyOption();
    const QCommandLineOption pg(
        QStringLiteral("pg"),
        QStringLiteral("PostgreSQL cluster as postgresql://user@host:port "
                       "(default: VARNEL_TEST_PG); without it SQLite only."),
        QStringLiteral("url"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Print the run's own lines (logged entries, "
                                                    "final message) and the plan of each "
                                                    "distinct statement it sent, marking those "
                                                    "that read a whole table."));
    const QCommandLineOption varnelPath = varnelOption();
    parser.addOptions({sizes, history, pg, verbose, varnelPath});
    parser.addHelpOption();
    parser.process(app);

    const QString varnel = varnelProgram(parser, varnelPath);
    QList<Backend> backends = {{QStringLiteral("SQLite"), QStringLiteral("SQLITE"), {}, {}}};
    if (const std::optional<Backend> server = postgresBackend(parser, pg))
        backends.append(*server);
    QTemporaryDir dir;
    // VARNEL_BENCH_KEEP=1 keeps the databases, in this folder, to look into a difference.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("VARNEL_BENCH_KEEP"));
    if (!qEnvironmentVariableIsEmpty("VARNEL_BENCH_KEEP"))
        QTextStream(stderr) << "Databases kept in " << dir.path() << "\n";
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));

    // The widths here and in the row format below must match: a positive width aligns right, a
    // negative one left.
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                 .arg(QStringLiteral("N"), 6)
                 .arg(QStringLiteral("database"), -10)
                 .arg(QStringLiteral("load s"), 7)
                 .arg(QStringLiteral("run s"), 8)
                 .arg(QStringLiteral("ref s"), 7)
                 .arg(QStringLiteral("ratio"), 6)
                 .arg(QStringLiteral("stmt/teacher"), 12)
                 .arg(QStringLiteral("trips/teacher"), 13)
                 .arg(QStringLiteral("peak MB"), 8)
                 .arg(QStringLiteral("s/1000 t"), 8)
                 .arg(QStringLiteral("novelties"), 9);
    out().flush();
    bool allEqual = true;
    try {
        for (const QString& size : parser.value(sizes).split(u',')) {
            for (const Backend& b : backends) {
                const Row r = measure(varnel, b, size.toInt(), parser.value(history).toInt(),
                                      dir.path(), parser.isSet(verbose));
                // A difference does not stop the benchmark: the other sizes are still measured and
                // the exit code tells of it.
                allEqual = allEqual && r.equal;
                // A run of 12 s against a reference of 0.8 s prints the ratio 15.0 and, for 3000
                // teachers, 4.000 s per 1000. A peak of 204800 KiB prints as 200.0.
                out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11%12\n")
                             .arg(r.teachers, 6)
                             .arg(r.backend, -10)
                             .arg(r.load, 7, 'f', 1)
                             .arg(r.run, 8, 'f', 2)
                             .arg(r.reference, 7, 'f', 2)
                             .arg(r.run / r.reference, 6, 'f', 1)
                             .arg(r.statementsPerTeacher, 12, 'f', 1)
                             .arg(r.roundTripsPerTeacher, 13, 'f', 1)
                             .arg(r.peakKb / 1024.0, 8, 'f', 1)
                             .arg(r.run / r.teachers * 1000, 8, 'f', 3)
                             .arg(r.written, 9)
                             .arg(r.equal ? QString() : QStringLiteral("  ROWS DIFFER"));
                out().flush();
            }
        }
    } catch (const Exception& e) {
        fail(e.message());
    }
    return allEqual ? 0 : 1;
}
