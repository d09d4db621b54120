#pragma once

#include "resources/schema_installer.h"
#include "tests/support/db_context.h"

#include <QSqlDatabase>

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

    QSqlDatabase m_db;
    int m_tables = 0;
};

} // namespace varnel::test
