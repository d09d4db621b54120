#pragma once

#include "tests/support/db_context.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace varnel::test {

// Every row of every table of the schema as text, each table's rows sorted: two states of a
// database compare equal when no table changed.
inline QStringList tableContents(const DbContext& ctx) {
    QStringList out;
    QSqlQuery tables(ctx.db());
    EXPECT_TRUE(tables.exec(ctx.dialect().traits().tablesQuery));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    names.sort();
    for (const QString& table : names) {
        QSqlQuery q(ctx.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM ") + table));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(u'|');
        }
        rows.sort();
        out << table + u':' << rows;
    }
    return out;
}

} // namespace varnel::test
