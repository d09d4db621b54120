// Preparing and running the novelty lookup on SQLite: what one statement of the run costs
// before the database does any work for it.

#include "host/data/connection_settings.h"
#include "host/data/sql_connection.h"
#include "resources/schema_installer.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace varnel;

// The seven placeholders are positional: bindLookup fills them by index, so a condition added or
// moved here needs the same change in its list.
const QString kLookup = QStringLiteral(
    "select * from nm_noved where cod_empr = ? and cod_empl = ? and nro_cont = ? and cod_conc = ? "
    "and fec_pago = ? and cod_ccos = ? and obs_erva = ?");

// Both statics are built on the first call, so the two benchmarks share one database file and
// schema. The directory comes first because the connection's initializer takes its path from it.
QSqlDatabase& database() {
    static QTemporaryDir dir;
    static QSqlDatabase db = [] {
        ConnectionSettings s;
        s.driver = QStringLiteral("SQLITE");
        s.database = dir.filePath(QStringLiteral("micro.db"));
        QSqlDatabase d = openSqlConnection(s, QStringLiteral("micro"));
        installSchema(d, s.driver);
        return d;
    }();
    return db;
}

void bindLookup(QSqlQuery& q) {
    // Positions count from 0 in the order of the conditions: index 3, the value 10, goes to
    // cod_conc.
    const QVariantList values = {1,
                                 100000041.0,
                                 QStringLiteral("HC2025-00041"),
                                 10,
                                 QStringLiteral("2025-11-28 00:00:00"),
                                 120,
                                 QStringLiteral("Docentes - Asignatura MAT06")};
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
}

// Builds and prepares the query on each pass, so its time less that of preparedOnce is roughly the
// cost of preparing.
void prepareEachTime(benchmark::State& state) {
    for (auto _ : state) {
        QSqlQuery q(database());
        q.prepare(kLookup);
        bindLookup(q);
        q.exec();
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(prepareEachTime);

void preparedOnce(benchmark::State& state) {
    QSqlQuery q(database());
    // Prepared before the timed loop; each pass only binds, executes and fetches.
    q.prepare(kLookup);
    for (auto _ : state) {
        bindLookup(q);
        q.exec();
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(preparedOnce);

} // namespace

int main(int argc, char** argv) {
    // Qt loads its SQL drivers as plugins, which needs the application object before the first
    // database() call.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
