#pragma once

#include "host/data/database.h"
#include "resources/schema_installer.h"

#include "tests/support/db_context.h"

namespace varnel::test {

// A fresh database with the suite's schema and the library's own connection on it (not yet
// opened). A fixture adds its own set-up in prepare().
class LibraryDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase admin = ctx().db();
        installSchema(admin, ctx().driver());
        m_library.setConnectionSettings(ctx().settings());
        prepare();
    }
    void TearDown() override {
        m_library.close();
        DbTest::TearDown();
    }
    virtual void prepare() {}

    SDatabase m_library;
};

} // namespace varnel::test
