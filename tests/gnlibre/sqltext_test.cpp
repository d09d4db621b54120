/*
 * Tests the GnSqlText helpers that cut, split and rewrite SQL text or look up datasets and grid
 * columns. The text and lookup tests work on objects in memory, while the VerOrden tests run a
 * real query on each database backend. BuscarDataset depends on application components registered
 * through static setters, so its fixture registers them before each test and clears them
 * afterwards. VerOrden is checked both for the order it produces and for leaving the query as it
 * was when it refuses a list.
 */
#include "gnlibre/sqltext.h"

#include "host/data/client_dataset.h"
#include "host/data/database.h"
#include "host/data/grid_columns.h"
#include "host/data/local_dataset.h"
#include "host/data/query.h"
#include "host/data/remote_connection.h"
#include "host/runtime/exception.h"

#include "tests/support/db_context.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// ---- SentenciaWhere ----

TEST(SentenciaWhere, CutsTheWhereClauseOutOfTheCommandText) {
    struct Case {
        const char* name;
        QString command; // as the dataset's lines; each line ends with a line break
        QString expected;
    };
    // ORDER BY is the preferred end of the clause, and GROUP BY ends it only when there is no
    // ORDER BY. That is why a query with both returns "where a > 1 group by a", and one with GROUP
    // BY alone returns "where a > 1". Blanks and line breaks before the ending keyword are
    // dropped, but a clause that runs to the end of the text keeps the line break that closes the
    // last line.
    const Case cases[] = {
        {"no where", QStringLiteral("select * from t order by b"), QString()},
        {"order by ends it, blank before it dropped",
         QStringLiteral("select * from t where a = 1 order by b"), QStringLiteral("where a = 1")},
        {"group and order: group stays in",
         QStringLiteral("select a from t where a > 1 group by a order by a"),
         QStringLiteral("where a > 1 group by a")},
        {"group by alone ends it", QStringLiteral("select a from t where a > 1 group by a"),
         QStringLiteral("where a > 1")},
        {"line break before the keyword dropped",
         QStringLiteral("select *\nfrom t\nWHERE a = 1\nORDER BY b"),
         QStringLiteral("WHERE a = 1")},
        {"to the end: the final line break is taken",
         QStringLiteral("select * from t\nwhere a = :PA"), QStringLiteral("where a = :PA\n")},
        {"any letter case found, original text returned",
         QStringLiteral("select * from t WhErE a = 'x' Order By b"),
         QStringLiteral("WhErE a = 'x'")},
        // Upper-casing that changes lengths (ß to SS) would shift every position after it.
        {"letters outside a-z before the clause",
         QStringLiteral("select 'ßñ' as x from t where a = 1 order by b"),
         QStringLiteral("where a = 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SClientDataSet qry;
        qry.setCommandText(c.command);
        EXPECT_EQ(GnSqlText::SentenciaWhere(qry), c.expected);
    }
}

// A dataset whose command text was never set must give an empty result and not an error.
TEST(SentenciaWhere, EmptyCommandTextGivesEmpty) {
    SClientDataSet qry;
    EXPECT_EQ(GnSqlText::SentenciaWhere(qry), QString());
}

// ---- SepararPalabras ----

TEST(SepararPalabras, SplitsAtBlanksOnly) {
    struct Case {
        const char* name;
        QString phrase;
        QStringList expected;
    };
    // Only the plain space separates words. Tabs, line breaks and no-break spaces stay part of a
    // word, so "\tuno\n" comes back with both control characters, yet a piece made of nothing but
    // control characters is left out. The space after \x01 in that case also ends the hex escape,
    // which would otherwise take in the d of dos.
    const Case cases[] = {
        {"runs of blanks give no empty words",
         QStringLiteral("  uno   dos "),
         {QStringLiteral("uno"), QStringLiteral("dos")}},
        {"empty phrase", QString(), {}},
        {"only blanks", QStringLiteral("    "), {}},
        {"tab stays inside a word", QStringLiteral("a\tb"), {QStringLiteral("a\tb")}},
        {"control characters at a word's edge stay",
         QStringLiteral(" \tuno\n dos"),
         {QStringLiteral("\tuno\n"), QStringLiteral("dos")}},
        {"a word of control characters only is dropped",
         QStringLiteral("uno \t\x01 dos"),
         {QStringLiteral("uno"), QStringLiteral("dos")}},
        {"no-break space is no separator",
         QStringLiteral("a\u00A0b"),
         {QStringLiteral("a\u00A0b")}},
        {"one word", QStringLiteral("palabra"), {QStringLiteral("palabra")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GnSqlText::SepararPalabras(c.phrase), c.expected);
    }
}

// A 16-bit length would drop or cut a phrase this long.
TEST(SepararPalabras, LongPhraseIsSplitWhole) {
    // 3 x 20000 + 3 gives 60003 characters, beyond the 32767 that a signed 16-bit length can hold.
    // The distinct last word shows that the split reached the end.
    const QString phrase = QStringLiteral("ab ").repeated(20000) + QStringLiteral("fin");
    const TArrayPalabras words = GnSqlText::SepararPalabras(phrase);
    // 20000 times "ab" plus the final "fin". The assertion is fatal because last() needs a list
    // that is not empty.
    ASSERT_EQ(words.size(), 20001);
    EXPECT_EQ(words.last(), QStringLiteral("fin"));
}

// ---- BuscarDataset ----

class BuscarDatasetTest : public ::testing::Test {
protected:
    // Builds the tree that stands for the running application: a root, one module named
    // DtmNmDphdn_1, and in it a dataset and a plain object. Each child is deleted by its QObject
    // parent, so the raw pointers kept in the fixture own nothing.
    void SetUp() override {
        m_apps.setObjectName(QStringLiteral("Application"));
        m_live = new QObject(&m_apps);
        m_live->setObjectName(QStringLiteral("DtmNmDphdn_1"));
        m_liveQry = new LocalDataset(m_live);
        m_liveQry->setObjectName(QStringLiteral("QryBiEmple"));
        auto* notADataset = new QObject(m_live);
        notADataset->setObjectName(QStringLiteral("QryNoEs"));
        GnSqlText::setApplicationComponents(&m_apps);
    }
    // The setters are static, so what they hold outlives the fixture. Without this reset a later
    // test would look into a destroyed m_apps, or call a lambda whose captured fixture is gone.
    void TearDown() override {
        GnSqlText::setApplicationComponents(nullptr);
        GnSqlText::setApplicationComponentSource({});
    }
    // A dataset of the same name in another owner of the given name.
    LocalDataset* datasetIn(const QString& ownerName, const QString& name) {
        // The owner hangs under m_others and not under m_apps, so a search of the application's
        // components cannot reach it and a returned m_liveQry cannot be mistaken for the dataset
        // passed in.
        auto* owner = new QObject(&m_others);
        owner->setObjectName(ownerName);
        auto* ds = new LocalDataset(owner);
        ds->setObjectName(name);
        return ds;
    }

    QObject m_apps;
    // Parent of the look-alike owners; it frees them and their datasets when the fixture ends.
    QObject m_others;
    QObject* m_live = nullptr;
    LocalDataset* m_liveQry = nullptr;
};

// An underscore in the owner's name is what starts the search. Without one, or without any owner,
// the argument itself comes back and no lookup result is involved.
TEST_F(BuscarDatasetTest, OwnerWithoutUnderscoreGivesTheDatasetItself) {
    LocalDataset* ds = datasetIn(QStringLiteral("DtmNmDphdn"), QStringLiteral("QryBiEmple"));
    EXPECT_EQ(GnSqlText::BuscarDataset(*ds), ds);
    LocalDataset orphan;
    EXPECT_EQ(GnSqlText::BuscarDataset(orphan), &orphan);
}

TEST_F(BuscarDatasetTest, OwnerWithUnderscoreGivesTheApplicationsInstance) {
    LocalDataset* ds = datasetIn(QStringLiteral("DtmNmDphdn_1"), QStringLiteral("QryBiEmple"));
    // The argument and the result have the same name and the same owner name but are different
    // objects; the one in the application's tree has to win.
    EXPECT_EQ(GnSqlText::BuscarDataset(*ds), m_liveQry);

    // The same through a component source, as an application object that does not parent
    // its components provides them.
    GnSqlText::setApplicationComponents(nullptr);
    GnSqlText::setApplicationComponentSource([this] { return QList<QObject*>{m_live}; });
    EXPECT_EQ(GnSqlText::BuscarDataset(*ds), m_liveQry);
}

// Once the owner's name has an underscore there is no falling back to the argument: a missing
// module and a missing dataset both give a null pointer, which callers must check.
TEST_F(BuscarDatasetTest, MissingOwnerOrDatasetGivesNothing) {
    EXPECT_EQ(GnSqlText::BuscarDataset(
                  *datasetIn(QStringLiteral("DtmOtro_1"), QStringLiteral("QryBiEmple"))),
              nullptr);
    EXPECT_EQ(GnSqlText::BuscarDataset(
                  *datasetIn(QStringLiteral("DtmNmDphdn_1"), QStringLiteral("QryFalta"))),
              nullptr);
}

// A component found by name but of the wrong class raises a conversion error that names it. It is
// kept apart from the null result, which means that nothing was found.
TEST_F(BuscarDatasetTest, ComponentThatIsNoDatasetIsAnInvalidType) {
    LocalDataset* ds = datasetIn(QStringLiteral("DtmNmDphdn_1"), QStringLiteral("QryNoEs"));
    try {
        GnSqlText::BuscarDataset(*ds);
        FAIL() << "a plain component was answered as a dataset";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
        EXPECT_TRUE(e.message().contains(QStringLiteral("QryNoEs"))) << e.what();
    }
}

// ---- NumeroColumna ----

struct ListGrid : DataGridColumns {
    // One field name per column in display order, so the list position is the column index that
    // NumeroColumna returns. A test fills it directly and needs no real grid.
    QStringList fields;
    int columnCount() const override { return static_cast<int>(fields.size()); }
    QString columnFieldName(int index) const override { return fields.at(index); }
};

// NOM_EMPL stands at positions 1 and 3, and the lower index is the answer.
TEST(NumeroColumna, FindsTheFirstColumnShowingTheField) {
    ListGrid grid;
    grid.fields = {QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                   QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL")};
    EXPECT_EQ(GnSqlText::NumeroColumna(grid, QStringLiteral("COD_EMPL")), 0);
    EXPECT_EQ(GnSqlText::NumeroColumna(grid, QStringLiteral("NOM_EMPL")), 1);
    EXPECT_EQ(GnSqlText::NumeroColumna(grid, QStringLiteral("APE_EMPL")), 2);
}

// Field names are compared with letter case here, unlike the column names given to VerOrden, so
// cod_empl does not match COD_EMPL. A miss raises and does not return -1, and a grid without
// columns behaves the same way.
TEST(NumeroColumna, NoColumnOfThatExactNameIsAnIndexError) {
    ListGrid grid;
    grid.fields = {QStringLiteral("COD_EMPL")};
    for (const QString& name : {QStringLiteral("cod_empl"), QStringLiteral("NOM_EMPL")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            GnSqlText::NumeroColumna(grid, name);
            FAIL() << "a column was answered";
        } catch (const Exception& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        }
    }
    EXPECT_THROW(GnSqlText::NumeroColumna(ListGrid{}, QStringLiteral("COD_EMPL")), Exception);
}

// ---- VerOrden, on every backend ----

class VerOrdenTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two rows share the name ANA, so sorting by name alone leaves their order open and a test
        // needs a second column to get a fixed result.
        ctx().execScript(QStringLiteral("CREATE TABLE BI_PRUEB (COD_EMPL INTEGER NOT NULL PRIMARY "
                                        "KEY, NOM_EMPL VARCHAR(20) NOT NULL);"
                                        "INSERT INTO BI_PRUEB VALUES (1, 'CARLOS');"
                                        "INSERT INTO BI_PRUEB VALUES (2, 'ANA');"
                                        "INSERT INTO BI_PRUEB VALUES (3, 'ANA');"
                                        "INSERT INTO BI_PRUEB VALUES (4, 'BEA');"));
        m_database.setConnectionSettings(ctx().settings());
        m_query.setObjectName(QStringLiteral("QryBiPrueb"));
        m_query.setDatabase(&m_database);
        // The ORDER BY stands last and on its own line, where VerOrden has to find it. The
        // parameter before it shows whether bound values survive the rewriting of the text.
        m_query.setSqlText(QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM BI_PRUEB\n"
                                          "WHERE COD_EMPL >= :PIN_COD_EMPL\nORDER BY COD_EMPL"));
        m_query.paramByName(QStringLiteral("PIN_COD_EMPL")).setAsInteger(1);
    }

    // Reads the codes in the order the query delivers them, starting from the first row wherever
    // the cursor was, and leaves the cursor at the end.
    QList<int> codes() {
        QList<int> result;
        for (m_query.first(); !m_query.eof(); m_query.next())
            result << m_query.fieldByName(QStringLiteral("COD_EMPL")).asInteger();
        return result;
    }
    // Counts through the test context and not through m_query, so the figure does not depend on
    // the query under test or its parameter.
    int tableRows() {
        return ctx().scalar(QStringLiteral("SELECT COUNT(*) FROM BI_PRUEB")).toInt();
    }

    // Declared before m_query, which keeps a pointer to it: members are destroyed in reverse
    // order, so the query goes first while its database still exists.
    SDatabase m_database;
    SQuery m_query;
};

TEST_P(VerOrdenTest, ReplacesTheOrderByClause) {
    m_query.open();
    GnSqlText::VerOrden(m_query, QStringLiteral("NOM_EMPL DESC, COD_EMPL"));
    ASSERT_TRUE(m_query.active());
    // Names descending give CARLOS (1), BEA (4), then the two ANA rows, which the second column
    // puts as 2 before 3.
    EXPECT_EQ(codes(), (QList<int>{1, 4, 2, 3}));
    // Exactly one clause proves that the old one was replaced and the new one not just added after
    // it.
    EXPECT_EQ(m_query.sqlText().count(QStringLiteral("ORDER BY"), Qt::CaseInsensitive), 1);

    // Parameters keep their values when the text is cut, and letter case of names is free.
    m_query.paramByName(QStringLiteral("PIN_COD_EMPL")).setAsInteger(3);
    GnSqlText::VerOrden(m_query, QStringLiteral("cod_empl desc"));
    EXPECT_EQ(codes(), (QList<int>{4, 3}));
}

// A list of blanks counts as empty and is a valid request to drop the sorting, not a refused
// column list.
TEST_P(VerOrdenTest, BlankListRemovesTheClause) {
    m_query.open();
    GnSqlText::VerOrden(m_query, QStringLiteral("  "));
    EXPECT_TRUE(m_query.active());
    EXPECT_FALSE(m_query.sqlText().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive));
    EXPECT_EQ(m_query.recordCount(), 4);

    // Without a clause and with a blank list only a close and an open happen.
    const QString sql = m_query.sqlText();
    // The counter is read just before the call, so the difference covers this call alone: one
    // statement, the reopening select.
    const uint64_t before = m_database.statementCount();
    GnSqlText::VerOrden(m_query, QString());
    EXPECT_EQ(m_query.sqlText(), sql);
    EXPECT_EQ(m_database.statementCount() - before, 1u);
    EXPECT_TRUE(m_query.active());
}

TEST_P(VerOrdenTest, RefusesAnythingButColumnsOfTheQuery) {
    // Each entry would put something other than a plain column name with at most one direction
    // into the SQL text. Some are harmless SQL, such as the position 1 or the qualified
    // B.COD_EMPL, and are refused all the same, because the rule is to accept known names and not
    // to filter out bad ones.
    const char* refused[] = {
        "COD_EMPL; DROP TABLE BI_PRUEB",
        "1=1 --",
        "COD_CARG",     // not a column of the query
        "\"COD_EMPL\"", // quoted name
        "[COD_EMPL]",
        "1", // position, not a name
        "COD_EMPL DESC DESC",
        "COD_EMPL,",
        ",COD_EMPL",
        "COD_EMPL DESC, (SELECT 1)",
        "COD_EMPL /* x */",
        "B.COD_EMPL",
        "COD_EMPL\x01",
    };
    m_query.open();
    const QString sql = m_query.sqlText();
    for (const char* list : refused) {
        SCOPED_TRACE(list);
        EXPECT_THROW(GnSqlText::VerOrden(m_query, QString::fromUtf8(list)), Exception);
        // The text must be unchanged and the query still open after each refusal, so the whole
        // list has to be checked before anything is closed or rewritten. That includes "COD_EMPL
        // DESC, (SELECT 1)", whose first item is valid.
        EXPECT_EQ(m_query.sqlText(), sql);
        EXPECT_TRUE(m_query.active());
    }
    EXPECT_EQ(tableRows(), 4);
    // The rows still come in the original order, so none of the refused lists reached the open
    // query.
    EXPECT_EQ(codes(), (QList<int>{1, 2, 3, 4}));

    // A closed query stays closed.
    m_query.close();
    EXPECT_THROW(GnSqlText::VerOrden(m_query, QStringLiteral("COD_CARG")), Exception);
    EXPECT_FALSE(m_query.active());
    EXPECT_EQ(m_query.sqlText(), sql);
}

// The first column is valid and the second is not, so the message has to single out COD_CARG. It
// also carries the query's object name, which tells the reader which of several queries was meant.
TEST_P(VerOrdenTest, RefusalNamesTheColumn) {
    m_query.open();
    try {
        GnSqlText::VerOrden(m_query, QStringLiteral("NOM_EMPL, COD_CARG"));
        FAIL() << "an unknown column was accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("COD_CARG"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("QryBiPrueb"))) << e.what();
    }
}

// TEST_P only defines the test bodies; they run once this line supplies the backends as
// parameters.
VARNEL_INSTANTIATE_DB_TEST(VerOrdenTest);

} // namespace
} // namespace varnel
