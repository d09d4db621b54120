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
    ctx().exec(QStringLiteral("DROP TABLE NM_NOVED"));
    // Regression: the refusal was an exception told from other failures only by its kind.
    for (const auto& answer : {checkDatabaseSetup(m_db, ctx().driver(), {false, true, 2026}),
                               setUpDatabase(m_db, ctx().driver(), {false, true, 2026})}) {
        EXPECT_EQ(answer.status, DatabaseSetupResult::Status::SchemaPresent);
        EXPECT_EQ(answer.tablesFound, m_tables - 1);
        EXPECT_EQ(answer.schemaTables, m_tables);
        EXPECT_EQ(answer.tablesCreated, 0);
        EXPECT_FALSE(answer.demo.has_value());
    }
    EXPECT_EQ(checkDatabaseSetup(m_db, ctx().driver(), {true, true, 2026}).status,
              DatabaseSetupResult::Status::Done);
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

// Regression: --replace dropped a site's view over NM_NOVED and its foreign key to GN_EMPRE
// (DROP ... CASCADE) and reported success.
class ReplaceOnPostgresTest : public DatabaseSetupTest {
protected:
    void prepare() override { installWithMarker(); }

    // What the site made, so that a test can see it survive.
    int siteObjects() {
        return ctx()
            .scalar(QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM pg_views WHERE viewname = 'site_novedades') + "
                "(SELECT COUNT(*) FROM pg_constraint WHERE conname = 'site_empresa_fk') + "
                "(SELECT COUNT(*) FROM pg_proc WHERE proname = 'site_periodo')"))
            .toInt();
    }
};

TEST_P(ReplaceOnPostgresTest, RefusesWhileASiteObjectDependsAndChangesNothing) {
    struct Case {
        const char* name;
        const char* create;
        const char* named;
    };
    const Case cases[] = {
        {"a view over a table",
         "CREATE VIEW site_novedades AS SELECT cod_empr, cod_empl FROM nm_noved",
         "view site_novedades"},
        {"a foreign key to a table",
         "CREATE TABLE site_sede (cod_sede INTEGER PRIMARY KEY, cod_empr SMALLINT, "
         "CONSTRAINT site_empresa_fk FOREIGN KEY (cod_empr) REFERENCES gn_empre)",
         "constraint site_empresa_fk on table site_sede"},
        {"a function over a row type",
         "CREATE FUNCTION site_periodo(p nm_perio) RETURNS INTEGER LANGUAGE sql AS 'SELECT 1'",
         "function site_periodo(nm_perio)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx().exec(QString::fromUtf8(c.create));
    }
    ASSERT_EQ(siteObjects(), 3);
    try {
        setUpDatabase(m_db, ctx().driver(), {true, true, 2026});
        ADD_FAILURE() << "the rebuild went ahead over the site's objects";
    } catch (const Exception& e) {
        for (const Case& c : cases)
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("nothing was changed")));
    }
    EXPECT_EQ(siteObjects(), 3);
    EXPECT_EQ(markers(), 1);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CALEN")).toInt(), 0);

    // Without them the rebuild goes ahead and leaves the site's other tables alone.
    ctx().exec(QStringLiteral("DROP VIEW site_novedades"));
    ctx().exec(QStringLiteral("ALTER TABLE site_sede DROP CONSTRAINT site_empresa_fk"));
    ctx().exec(QStringLiteral("DROP FUNCTION site_periodo"));
    ctx().exec(QStringLiteral("INSERT INTO site_sede VALUES (7, 1)"));
    EXPECT_EQ(setUpDatabase(m_db, ctx().driver(), {true, false, 0}).tablesCreated, m_tables);
    EXPECT_EQ(markers(), 0);
    EXPECT_EQ(ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM site_sede")).toInt(), 1);
}

// SQLite drops nothing along with a table: a view over it comes back with the new table.
INSTANTIATE_TEST_SUITE_P(Backends, ReplaceOnPostgresTest,
                         ::testing::Values(test::Backend::Postgres), test::backendParamName);

} // namespace
} // namespace varnel
