#pragma once

#include "resources/schema_installer.h"
#include "tests/support/db_context.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace varnel::test {

// A fresh database per test with the schema's table count at hand; the connection is let go
// before the context drops the database.
class SchemaDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = ctx().db();
        m_tables = int(schemaTables(ctx().driver()).size());
        prepare();
    }

    void TearDown() override {
        m_db = QSqlDatabase();
        DbTest::TearDown();
    }

    virtual void prepare() {}

    // Every row of a query with bound values.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            out.append(row);
        }
        return out;
    }

    QSqlDatabase m_db;
    int m_tables = 0;
};

} // namespace varnel::test
