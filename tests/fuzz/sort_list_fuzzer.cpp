// The sort-list check of VerOrden, on a query over an SQLite table. The input is the sort list.
// Beside not crashing: a list taken re-opens the query with every row and only the list's
// columns; a list refused throws the refusal (never a database error, so nothing reached the
// database) and leaves the query as it was.
#include "fuzz_support.h"

#include "gnlibre/sqltext.h"
#include "host/data/database.h"
#include "host/data/query.h"
#include "host/runtime/exception.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace varnel;
using varnel::fuzz::check;

namespace {

const QString kSql = QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_PRUEB\nORDER BY COD_EMPL\n");

struct Fixture {
    QTemporaryDir dir;
    SDatabase database;
    SQuery query;

    Fixture() {
        check(dir.isValid(), "no temporary folder");
        database.setConnectionSettings(
            {QStringLiteral("SQLITE"), QString(), dir.filePath(QStringLiteral("sort.db")), {}, {}});
        database.execute(QStringLiteral("CREATE TABLE BI_PRUEB (COD_EMPL INTEGER NOT NULL "
                                        "PRIMARY KEY, NOM_EMPL VARCHAR(20) NOT NULL)"));
        database.execute(QStringLiteral(
            "INSERT INTO BI_PRUEB VALUES (1, 'CARLOS'), (2, 'ANA'), (3, 'ANA'), (4, 'BEA')"));
        query.setObjectName(QStringLiteral("QryBiPrueb"));
        query.setDatabase(&database);
    }
};

Fixture* fixture = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString list = fuzz::textOf(data, size);
    SQuery& query = fixture->query;
    if (!query.active() || query.sqlText() != kSql) {
        query.close();
        query.setSqlText(kSql);
        query.open();
    }
    try {
        GnSqlText::VerOrden(query, list);
    } catch (const Exception& e) {
        check(e.kind() == ErrorKind::General, "a sort list reached the database",
              {list, e.message()});
        check(query.active() && query.sqlText() == kSql, "a refused list changed the query",
              {list, query.sqlText()});
        return 0;
    }
    check(query.active() && query.recordCount() == 4, "a list taken lost rows", {list});
    check(query.fieldCount() == 2, "a list taken changed the columns", {list});
    return 0;
}
