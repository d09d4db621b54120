// A district's month: K schools of one database run with `varnel run --company ... --jobs J`
// for each J, against K separate runs one after another, on copies of one load. Wall time,
// speed-up, the client's and the server's CPU, and whether every company's novelties are those
// of its separate run.

#include "bench/bench_database.h"
#include "bench/reference_run.h"

#include "host/data/connection_settings.h"
#include "host/data/sql_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"
#include "resources/demo/load_school.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace varnel;
using namespace varnel::bench;

namespace {

// The load, the run's date and the first day noveltiesOf() reads from share this year and must
// agree.
constexpr int kYear = 2025;

// The backend and where its databases are: SQLite's files in a folder, PostgreSQL's by name.
struct Database {
    Backend backend;
    QString folder;
    bool inFile() const { return backend.inFile(); }
    // The name district_load becomes district_load.db inside folder on SQLite and stays as it is
    // on PostgreSQL. The members below take such bare names and pass them through here.
    QString at(const QString& name) const {
        return inFile() ? folder + u'/' + name + QStringLiteral(".db") : name;
    }
    QString url(const QString& name) const { return urlOf(backend, at(name)); }
    ConnectionSettings settings(const QString& name) const { return settingsOf(backend, at(name)); }
    // An empty from must stay empty. On SQLite at() would make it a path inside folder, and
    // createDatabase() would try to copy that file instead of starting afresh.
    void create(const QString& name, const QString& from = {}) const {
        createDatabase(backend, at(name), from.isEmpty() ? QString() : at(from));
    }
    void drop(const QString& name) const { dropDatabase(backend, at(name)); }
    QString name() const { return backend.name; }
};

// CPU seconds of this process's children that have ended (the runs and what they started).
double childrenCpu() {
    // The kernel adds a child here once it has ended and been waited for, so the figure grows
    // through the life of the benchmark and runAll() uses the difference of two readings.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU seconds the PostgreSQL server has used, its ended backends included: the postmaster's
// own and its waited-for children's, and those of its children still running. Read from /proc
// through the postmaster's pid in its data folder; nullopt where that cannot be read (a server
// on another machine, another user's folder).
class ServerCpu {
public:
    explicit ServerCpu(const Database& db) {
        // m_postmaster stays 0 for SQLite and whenever the id cannot be read below, and seconds()
        // then answers nullopt.
        if (db.inFile())
            return;
        {
            // The block ends the query and the connection object before closeSqlConnection(), as
            // Qt wants nothing left using a connection when it is removed.
            QSqlDatabase c = openSqlConnection(settingsOf(db.backend, QStringLiteral("postgres")),
                                               QStringLiteral("district-cpu"));
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("SELECT setting FROM pg_settings WHERE name = "
                                      "'data_directory'")) &&
                q.next()) {
                QFile pid(q.value(0).toString() + QStringLiteral("/postmaster.pid"));
                if (pid.open(QIODevice::ReadOnly))
                    m_postmaster = QString::fromLatin1(pid.readLine()).trimmed().toLongLong();
            }
        }
        closeSqlConnection(QStringLiteral("district-cpu"));
    }

    // A running total since the server started, for all its databases and clients, so other work
    // on the same cluster counts too. runAll() subtracts two readings.
    std::optional<double> seconds() const {
        if (m_postmaster <= 0)
            return std::nullopt;
        // /proc counts CPU time in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
        const double tick = double(sysconf(_SC_CLK_TCK));
        const auto fields = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // An empty list stands for a process that cannot be read, and the size checks below
            // catch it.
            if (!stat.open(QIODevice::ReadOnly))
                return QList<QByteArray>();
            // The command may itself contain spaces or parentheses, so the cut is at the last
            // closing one. The +2 skips that parenthesis and the space, which puts field 3 at
            // index 0 and field n at index n - 3.
            const QByteArray text = stat.readAll();
            // After the command's closing parenthesis: state is field 3, ppid 4, utime 14.
            return text.mid(text.lastIndexOf(')') + 2).split(' ');
        };
        const QList<QByteArray> own = fields(m_postmaster);
        if (own.size() < 15)
            return std::nullopt;
        // Indexes 11 to 14 are fields 14 to 17: the postmaster's user and system time, then the
        // same two for the children it has waited for. Ended sessions are in the last pair.
        double ticks =
            own[11].toDouble() + own[12].toDouble() + own[13].toDouble() + own[14].toDouble();
        // Running sessions are not yet in the postmaster's figures, so theirs are added one by
        // one.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_postmaster));
        if (children.open(QIODevice::ReadOnly))
            for (const QByteArray& child : children.readAll().split(' '))
                if (const qint64 pid = child.trimmed().toLongLong(); pid > 0) {
                    // A process that ended after the list was read gives no fields and is passed
                    // over. Its own two times, at indexes 11 and 12, are enough, hence the 13
                    // fields.
                    const QList<QByteArray> f = fields(pid);
                    if (f.size() >= 13)
                        ticks += f[11].toDouble() + f[12].toDouble();
                }
        return ticks / tick;
    }

private:
    qint64 m_postmaster = 0;
};

// What one call of runAll() cost, in seconds. serverCpu is empty when ServerCpu could not read the
// server.
struct Measure {
    double wall = 0;
    double clientCpu = 0;
    std::optional<double> serverCpu;
};

// Runs the programs' argument lists, `jobs` at a time, each to its end; fails on an exit code
// other than 0 and 3.
Measure runAll(const QString& varnel, const QList<QStringList>& runs, int jobs,
               const ServerCpu& server) {
    // Works through the list by polling: the inner loop fills the free places, then a pass over
    // running takes out the processes that have ended. With 8 runs and 3 jobs, three start at once
    // and the fourth starts after the first of them ends.
    Measure m;
    // Both CPU readings come before the first start and their partners after the last end, so the
    // differences span all the runs.
    const double cpuBefore = childrenCpu();
    const std::optional<double> serverBefore = server.seconds();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    qsizetype next = 0;
    while (next < runs.size() || !running.empty()) {
        while (int(running.size()) < jobs && next < runs.size()) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(varnel);
            p->setArguments(runs[next++]);
            // The output is thrown away, while standard error stays with the process for the
            // message of fail().
            p->setStandardOutputFile(QProcess::nullDevice());
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start();
            running.push_back(std::move(p));
        }
        for (auto it = running.begin(); it != running.end();) {
            QProcess& p = **it;
            // Waits up to 20 ms on a process still running and goes on to the next. This keeps the
            // loop from spinning, and the end of another process is noticed at the latest after
            // the waits on its neighbours.
            if (p.state() != QProcess::NotRunning && !p.waitForFinished(20)) {
                ++it;
                continue;
            }
            // Exit code 3 is accepted because a run that logged entries ends with it, and the demo
            // school has teachers the run reports.
            if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 3))
                fail(QStringLiteral("%1 %2 ended with %3:\n%4")
                         .arg(varnel, p.arguments().join(u' '))
                         .arg(p.exitCode())
                         .arg(QString::fromLocal8Bit(p.readAllStandardError().right(2000))));
            it = running.erase(it);
        }
    }
    m.wall = timer.nsecsElapsed() / 1e9;
    m.clientCpu = childrenCpu() - cpuBefore;
    // Without both readings there is no difference, and the column shows n/a.
    if (const std::optional<double> after = server.seconds(); after && serverBefore)
        m.serverCpu = *after - *serverBefore;
    return m;
}

// Every company's novelties from the process month on, and the table's row count.
QList<NoveltyRows> noveltiesOf(const Database& db, const QString& database,
                               const QList<int>& companies) {
    // The result follows the order of companies, which sameRows() relies on when it compares two
    // lists by position.
    QList<NoveltyRows> rows;
    {
        QSqlDatabase c = openSqlConnection(db.settings(database), QStringLiteral("district-rows"));
        const TDateTime from = fromQDate(QDate(kYear, 11, 1));
        for (const int company : companies)
            rows.append(readNovelties(c, SqlDialect::forDriver(db.backend.driver), company, from));
    }
    closeSqlConnection(QStringLiteral("district-rows"));
    return rows;
}

bool sameRows(const QList<NoveltyRows>& a, const QList<NoveltyRows>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].rows != b[i].rows || a[i].sequences != b[i].sequences || a[i].total != b[i].total)
            return false;
    return true;
}

// The machine's load over the last minute: the other work it was doing besides the bench's.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    // Of a text such as "0.52 0.48 0.40 1/300 4242" the first field, 0.52, is the one-minute
    // average.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 0)
                                          : QStringLiteral("n/a");
}

// Fills two columns, the CPU seconds and the cores kept busy, which is CPU over wall time: 30 s
// within 10 s print as 30.0 and 3.00. Without a figure the second column is padded with blanks so
// the later ones stay in line.
QString cpuText(const std::optional<double>& seconds, double wall) {
    if (!seconds)
        return QStringLiteral("%1 %2").arg(QStringLiteral("n/a"), 9).arg(QString(), 6);
    return QStringLiteral("%1 %2").arg(*seconds, 9, 'f', 1).arg(*seconds / wall, 6, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("VARNEL_LOCALE", "es_CO");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times a district's month on PostgreSQL: K schools of one database, each run with week\n"
        "validation and subsidy, by one `varnel run --company LIST --jobs J` for each J, against\n"
        "the K runs one after another; copies of one load each time. Prints wall seconds,\n"
        "speed-up over --jobs 1, the CPU seconds of the runs (client) and of the server with\n"
        "the cores they kept busy, whether every company's novelties equal those of its\n"
        "separate run, and the machine's load average after each (work besides the bench's).\n"
        "With --sqlite, the same on SQLite, J runs started at once by the bench\n"
        "(the district itself runs SQLite's companies one after another)."));
    const QCommandLineOption companies(QStringLiteral("companies"),
                                       QStringLiteral("Schools in the district (8)."),
                                       QStringLiteral("K"), QStringLiteral("8"));
    const QCommandLineOption teachers(QStringLiteral("teachers"),
                                      QStringLiteral("Teachers of each school (1250)."),
                                      QStringLiteral("N"), QStringLiteral("1250"));
    const QCommandLineOption history = historyOption();
    const QCommandLineOption jobsList(QStringLiteral("jobs"),
                                      QStringLiteral("Comma-separated --jobs values (1,2,4,8)."),
                                      QStringLiteral("list"), QStringLiteral("1,2,4,8"));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("PostgreSQL cluster as postgresql://user@host:port "
                                               "(default: VARNEL_TEST_PG)."),
                                QStringLiteral("url"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"),
                                    QStringLiteral("Measure on SQLite as well."));
    const QCommandLineOption varnelPath = varnelOption();
    parser.addOptions({companies, teachers, history, jobsList, pg, sqlite, varnelPath});
    parser.addHelpOption();
    parser.process(app);

    const QString varnel = varnelProgram(parser, varnelPath);
    const int k = parser.value(companies).toInt();
    const int perSchool = parser.value(teachers).toInt();
    QList<int> jobs;
    for (const QString& j : parser.value(jobsList).split(u','))
        jobs.append(j.toInt());
    // toInt() gives 0 for text that is not a number, so contains(0) refuses a --jobs entry such as
    // x as well as 0.
    if (k < 1 || k > kSchoolMaxCompanies || perSchool < kSchoolMinTeachers || jobs.contains(0))
        fail(QStringLiteral("--companies 1 to %1, --teachers at least %2, --jobs from 1")
                 .arg(kSchoolMaxCompanies)
                 .arg(kSchoolMinTeachers));
    QTemporaryDir folder;
    if (!folder.isValid())
        fail(QStringLiteral("no temporary folder"));

    QList<Database> databases;
    if (const std::optional<Backend> server = postgresBackend(parser, pg))
        databases.append(Database{*server, {}});
    if (parser.isSet(sqlite))
        databases.append(
            {{QStringLiteral("SQLite"), QStringLiteral("SQLITE"), {}, {}}, folder.path()});
    if (databases.isEmpty())
        fail(QStringLiteral("no PostgreSQL cluster (--pg or VARNEL_TEST_PG) and no --sqlite"));

    const QList<int> codes = schoolCompanies(k);
    QStringList list;
    for (const int c : codes)
        list << QString::number(c);
    // Shared by the separate runs and the joint ones, so they differ just in their database,
    // --company and --jobs, and their rows can be compared.
    const QStringList month = {QStringLiteral("--user"),
                               QStringLiteral("BENCH"),
                               QStringLiteral("--date"),
                               schoolProcessDate(kYear).toString(QStringLiteral("dd/MM/yyyy")),
                               QStringLiteral("--weeks"),
                               QStringLiteral("4"),
                               QStringLiteral("--validate-weeks"),
                               QStringLiteral("--subsidy"),
                               QStringLiteral("--quiet")};

    out() << QStringLiteral("%1 schools x %2 teachers, %3 months of history; this machine has %4 "
                            "cores\n")
                 .arg(k)
                 .arg(perSchool)
                 .arg(parser.value(history))
                 .arg(sysconf(_SC_NPROCESSORS_ONLN));
    // Ten headings stand over the eight placeholders of line() below, since each cpuText() fills
    // two columns. Widths must be changed in both places.
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                 .arg(QStringLiteral("database"), -10)
                 .arg(QStringLiteral("jobs"), 9)
                 .arg(QStringLiteral("wall s"), 8)
                 .arg(QStringLiteral("speed-up"), 8)
                 .arg(QStringLiteral("client s"), 9)
                 .arg(QStringLiteral("cores"), 6)
                 .arg(QStringLiteral("server s"), 9)
                 .arg(QStringLiteral("cores"), 6)
                 .arg(QStringLiteral("novelties"), -9)
                 .arg(QStringLiteral("load"), 5);
    out().flush();
    bool allEqual = true;
    try {
        for (const Database& db : databases) {
            const ServerCpu server(db);
            const QString base = QStringLiteral("district_load");
            db.create(base);
            QElapsedTimer load;
            load.start();
            // --teachers is the number for the whole district: 8 schools of 1250 make 10000. The
            // load's time goes to standard error and not into the table.
            const Measure init =
                runAll(varnel,
                       {{QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                         db.url(base), QStringLiteral("--demo"), QStringLiteral("--year"),
                         QString::number(kYear), QStringLiteral("--teachers"),
                         QString::number(k * perSchool), QStringLiteral("--companies"),
                         QString::number(k), QStringLiteral("--history"), parser.value(history)}},
                       1, server);
            QTextStream(stderr) << db.name() << ": loaded in " << QString::number(init.wall, 'f', 1)
                                << " s\n";

            // The companies one after another, each a run of its own.
            const QString separate = QStringLiteral("district_separate");
            db.create(separate, base);
            QList<QStringList> one;
            for (const QString& c : list)
                one.append(QStringList{QStringLiteral("run"), QStringLiteral("--database"),
                                       db.url(separate), QStringLiteral("--company"), c} +
                           month);
            // One at a time, so no run shares the database with another. Their rows are what each
            // jobs value is checked against, and they must be read before the drop below.
            const Measure alone = runAll(varnel, one, 1, server);
            const QList<NoveltyRows> expected = noveltiesOf(db, separate, codes);
            db.drop(separate);
            // The speed-up is first divided by this wall time: 80 s against 25 s print 3.20. A
            // first of 0 means there is no base yet and prints 1.00.
            const auto line = [&](const QString& label, const Measure& m, double first,
                                  const QString& rows) {
                out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                             .arg(db.name(), -10)
                             .arg(label, 9)
                             .arg(m.wall, 8, 'f', 1)
                             .arg(first > 0 ? first / m.wall : 1.0, 8, 'f', 2)
                             .arg(cpuText(m.clientCpu, m.wall))
                             .arg(cpuText(m.serverCpu, m.wall))
                             .arg(rows, -9)
                             .arg(loadAverage(), 5);
                out().flush();
            };
            line(QStringLiteral("separate"), alone, 0, QStringLiteral("reference"));

            double first = 0;
            for (const int j : jobs) {
                const QString copy = QStringLiteral("district_jobs_%1").arg(j);
                // A fresh copy for each value, as a month already run would leave other rows to
                // start from.
                db.create(copy, base);
                // SQLite: J runs at once by the bench, since the district takes one at a time.
                const Measure m =
                    db.inFile()
                        ? runAll(
                              varnel,
                              [&] {
                                  // For three companies this makes three argument lists, one
                                  // company each, of which runAll() keeps up to j going. On
                                  // PostgreSQL a single process gets the joined list and --jobs,
                                  // so runAll() has just one to start.
                                  QList<QStringList> runs;
                                  for (const QString& c : list)
                                      runs.append(QStringList{QStringLiteral("run"),
                                                              QStringLiteral("--database"),
                                                              db.url(copy),
                                                              QStringLiteral("--company"), c} +
                                                  month);
                                  return runs;
                              }(),
                              j, server)
                        : runAll(varnel,
                                 {QStringList{QStringLiteral("run"), QStringLiteral("--database"),
                                              db.url(copy), QStringLiteral("--company"),
                                              list.join(u','), QStringLiteral("--jobs"),
                                              QString::number(j)} +
                                  month},
                                 1, server);
                // The first value of --jobs sets the base of the speed-up, which is --jobs 1 with
                // the default list.
                if (first == 0)
                    first = m.wall;
                // A difference marks the line and the exit code, and the remaining values are
                // still measured.
                const bool equal = sameRows(noveltiesOf(db, copy, codes), expected);
                allEqual = allEqual && equal;
                line(QString::number(j), m, first,
                     equal ? QStringLiteral("equal") : QStringLiteral("DIFFER"));
                db.drop(copy);
            }
            db.drop(base);
        }
    } catch (const Exception& e) {
        fail(e.message());
    }
    return allEqual ? 0 : 1;
}
