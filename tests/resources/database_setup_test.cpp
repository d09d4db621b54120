#include "resources/database_setup.h"

#include "resources/schema_installer.h"

#include "host/runtime/exception.h"
#include "tests/resources/schema_fixture.h"

#include <QVariant>

namespace varnel {
namespace {

class DatabaseSetupTest : public test::SchemaDbTest {
protected:
    // A schema with one row of our own to tell an old schema from a new one.
    void installWithMarker() {
        installSchema(m_db, ctx().driver());
        ctx().exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'MARKER', 5)"));
    }

    int markers() { return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")).toInt(); }
};

TEST_P(DatabaseSetupTest, CreatesTheSchemaAndTheDemo) {
    const DatabaseSetupResult result = setUpDatabase(m_db, ctx().driver(), {false, true, 2026});
    EXPECT_EQ(result.tablesDropped, 0);
    EXPECT_EQ(result.tablesCreated, m_tables);
    ASSERT_TRUE(result.demo.has_value());
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDHOD")).toInt(),
              result.demo->timetableLines);
}

TEST_P(DatabaseSetupTest, RefusesASchemaThatIsThereAndChangesNothing) {
    installWithMarker();
    try {
        setUpDatabase(m_db, ctx().driver(), {false, true, 2026});
        FAIL() << "an existing schema was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidOperation);
    }
    EXPECT_EQ(markers(), 1);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CALEN")).toInt(), 0);
}

TEST_P(DatabaseSetupTest, ReplaceBuildsItAnew) {
    installWithMarker();
    const DatabaseSetupResult result = setUpDatabase(m_db, ctx().driver(), {true, false, 0});
    EXPECT_EQ(result.tablesDropped, m_tables);
    EXPECT_EQ(result.tablesCreated, m_tables);
    EXPECT_EQ(markers(), 0);
}

TEST_P(DatabaseSetupTest, AFailedRebuildKeepsTheOldSchemaAndRows) {
    // Dropping and creating succeed; the demo fails last, so everything has to come back.
    installWithMarker();
    EXPECT_THROW(setUpDatabase(m_db, ctx().driver(), {true, true, 1900}), Exception);
    EXPECT_EQ(markers(), 1);
    EXPECT_TRUE(schemaPresent(m_db, ctx().driver()));
}

VARNEL_INSTANTIATE_DB_TEST(DatabaseSetupTest);

} // namespace
} // namespace varnel
