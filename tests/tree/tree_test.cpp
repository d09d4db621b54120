/*
 * Tests the two source checks on small made-up inputs first, then runs them over the real project
 * tree. The made-up cases show that the checks can report something, which gives meaning to the
 * empty results demanded of the real tree. The tree and the Qt headers are found through paths set
 * at compile time.
 */
#include "source_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varnel::tree;

namespace {

const QString kRoot = QStringLiteral(VARNEL_SOURCE_DIR);
const QString kQtRoot = QStringLiteral(VARNEL_QT_INCLUDE_ROOT);

std::string listed(const QList<Finding>& findings) {
    QStringList lines;
    for (const Finding& f : findings)
        lines << f.display();
    return lines.join(QLatin1Char('\n')).toStdString();
}

TEST(DriverNames, TheDetectorSeesComparisonsOnly) {
    struct Case {
        const char* line;
        bool decides;
    };
    // The accepted lines cover a plain assignment, a name passed as an argument, a name in a
    // comment and a question put to the dialect.
    const Case cases[] = {
        {R"(if (settings.driver == u"PG") {)", true},
        {R"(const bool sqlite = driver.compare(QLatin1String("sqlite")) == 0;)", true},
        {R"(if (name.startsWith(QStringLiteral("QODBC")))", true},
        {R"(case SqlDialect::Kind::Oracle:)", true},
        {R"(return m_kind == Kind::Sqlite;)", true},
        {R"(settings.driver = QStringLiteral("SQLITE");)", false},
        {R"(const SqlDialect& d = SqlDialect::forDriver(QStringLiteral("PG"));)", false},
        {R"(x = 1; // was: driver == "PG")", false},
        {R"(if (dialect.storesInFile()) {)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(decidesByDriverName(QString::fromUtf8(c.line)), c.decides);
    }
}

TEST(DriverNames, OnlyTheDialectDecidesByThem) {
    // The dialect itself, the tests of the dialect, the test context that maps its backends
    // onto driver names, and this check.
    const QStringList allowed = {
        QStringLiteral("host/data/sql_dialect.h"),
        QStringLiteral("host/data/sql_dialect.cpp"),
        QStringLiteral("tests/host/data/sql_statement_test.cpp"),
        QStringLiteral("tests/support/db_context.cpp"),
        QStringLiteral("tests/tree/tree_test.cpp"),
        QStringLiteral("tests/tree/source_tree.cpp"),
    };
    const QStringList files = sourceFiles(kRoot);
    // With a wrong root the file list would be empty and the test would pass without reading
    // anything, so a known file must be present first.
    ASSERT_TRUE(files.contains(QStringLiteral("host/data/sql_dialect.cpp")))
        << "no tree at " << kRoot.toStdString();
    QList<Finding> found;
    for (const QString& path : files) {
        if (allowed.contains(path))
            continue;
        QFile file(kRoot + QLatin1Char('/') + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (decidesByDriverName(lines[i]))
                found.append({path, i + 1, lines[i]});
    }
    EXPECT_TRUE(found.isEmpty()) << "ask the dialect instead:\n" << listed(found);
}

TEST(Layers, EachFolderHasItsLevel) {
    struct Case {
        const char* path;
        const char* level;
    };
    // The last two paths belong to no level: one lies under tests, the other only shares its first
    // letters with host/data.
    const Case cases[] = {
        {"host/runtime/variant.h", "host/runtime"}, {"host/data/query.cpp", "host/data"},
        {"gnlibre/calendar.cpp", "gnlibre"},        {"host/app/main.cpp", "host/app"},
        {"tests/host/data/query_test.cpp", ""},     {"host/datax/a.h", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(levelOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.level));
    }
}

TEST(Layers, TheCheckSeesIncludesFromLaterLevels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("host/data"));
    QFile file(dir.filePath(QStringLiteral("host/data/x.cpp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#include \"x.h\"\n"                    // beside it (absent: a later level)
               "#include \"host/runtime/variant.h\"\n" // before it
               "#include \"host/framework/application.h\"\n"
               "#include <QSqlQuery>\n"
               "#include <QWidget>\n"
               "#include <vector>\n");
    // Closing writes out the buffered bytes before layerViolations opens the same file.
    file.close();
    QList<int> lines;
    for (const Finding& f : layerViolations(dir.path(), QStringLiteral("host/data/x.cpp"), kQtRoot))
        lines << f.line;
    EXPECT_EQ(lines, (QList<int>{1, 3, 5}));
}

TEST(Layers, EachFolderIncludesOnlyFromTheLevelsBeforeIt) {
    // A Qt header that is found nowhere counts as allowed, so a wrong Qt folder would let plain
    // includes such as QWidget pass at every level.
    ASSERT_TRUE(QFileInfo::exists(kQtRoot + QStringLiteral("/QtCore/QString")))
        << "Qt headers not found at " << kQtRoot.toStdString();
    QList<Finding> found;
    for (const QString& path : sourceFiles(kRoot))
        found += layerViolations(kRoot, path, kQtRoot);
    EXPECT_TRUE(found.isEmpty()) << listed(found);
}

} // namespace
