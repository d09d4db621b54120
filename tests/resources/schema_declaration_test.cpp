/*
 * Compares the schema built from the declaration with the one the reference scripts describe. For
 * SQL Server and Oracle the two script texts are compared statement by statement. For the backends
 * that can run here, each side builds a database, the catalogue of each is written out as sorted
 * lines of text, and a line found on one side only fails the test. A further test hands spoiled
 * table declarations to the script writer of each dialect and expects a refusal.
 */
#include "resources/payroll_schema.h"
#include "resources/schema_installer.h"
#include "resources/schema_script.h"

#include "host/runtime/exception.h"
#include "tests/support/db_context.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::DbContext;

// The scripts every database was built from before the schema was declared: the reference
// that a database built from the declaration must match.
QString referenceScript(const SqlDialect& dialect) {
    // The directory is a string literal set by the build, which the compiler joins to the slash.
    // If the file does not open, the expectation names it and the text returned is empty.
    QFile file(QStringLiteral(VARNEL_REFERENCE_SCHEMA_DIR "/") + schemaScriptName(dialect));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

// Cuts from two dashes up to the line break but keeps the break, so the words around it stay
// apart. Quotes are not looked at, so a script must not hold two dashes inside a text value.
QString withoutComments(QString sql) {
    static const QRegularExpression lineComment(QStringLiteral("--[^\n]*"));
    return sql.remove(lineComment);
}

// The text as the server reads it: comments left out, every run of blanks one blank.
QString normalised(const QString& sql) {
    // The comments have to go first: simplified() puts everything on one line, and a line comment
    // would then swallow the rest of the script.
    return withoutComments(sql).simplified();
}

TEST(SchemaDeclaration, TheServerScriptsAreTheOnesOfBefore) {
    // SQL Server and Oracle cannot run here: their scripts are compared as text.
    for (const char* driver : {"MSSQL", "ORA"}) {
        const SqlDialect& dialect = SqlDialect::forDriver(QString::fromLatin1(driver));
        SCOPED_TRACE(driver);
        // Cutting at the semicolons lets a difference be reported by statement number. A semicolon
        // inside a trigger body would cut there too, but in both texts alike.
        const QStringList expected = normalised(referenceScript(dialect)).split(u';');
        const QStringList actual = normalised(schemaScriptText(dialect)).split(u';');
        // Ends the test when the numbers differ, because the loop reads both lists with the same
        // index.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "statement " << i;
    }
}

// Every driver must refuse each spoiled table, since the script is written by each dialect in
// turn.
TEST(SchemaDeclaration, ANameThatIsNoIdentifierOrAColumnNoneCanNumberIsRefused) {
    // Starts from a valid table with one column and spoils just the place that is named, so a
    // refusal can only come from there. A word that matches no branch leaves the table valid.
    const auto table = [](const char* what) {
        SchemaTable t{QStringLiteral("T"), QString(), {{QStringLiteral("A"), FieldType::Integer}}};
        const QString bad = QStringLiteral("A; DROP TABLE X");
        if (qstrcmp(what, "table") == 0)
            t.name = bad;
        else if (qstrcmp(what, "column") == 0)
            t.columns[0].name = bad;
        else if (qstrcmp(what, "key") == 0)
            t.key = {bad};
        else if (qstrcmp(what, "index") == 0)
            t.indexes = {{bad, {QStringLiteral("A")}}};
        else if (qstrcmp(what, "index column") == 0)
            t.indexes = {{QStringLiteral("I"), {bad}}};
        else if (qstrcmp(what, "numbered column") == 0) {
            t.numbering = SchemaNumbering::LeftOut;
            t.numbered = bad;
        } else if (qstrcmp(what, "numbered text column") == 0) {
            // B is a proper name and a column of the table, so what must be refused here is the
            // numbering of a text column.
            t.columns.append({QStringLiteral("B"), FieldType::String, 8});
            t.numbering = SchemaNumbering::LeftOut;
            t.numbered = QStringLiteral("B");
        }
        return t;
    };
    for (const char* what : {"table", "column", "key", "index", "index column", "numbered column",
                             "numbered text column"}) {
        SCOPED_TRACE(what);
        for (const QString& driver : SqlDialect::driverNames())
            EXPECT_THROW(SqlDialect::forDriver(driver).schemaScript({table(what)}), Exception)
                << driver.toStdString();
    }
    // Without this check, a script writer that refused every table would pass the loop above.
    EXPECT_NO_THROW(SqlDialect::forDriver(QStringLiteral("PG")).schemaScript({table("none")}));
}

// Every top-level item of a CREATE TABLE's column list.
QStringList tableItems(const QString& createTable) {
    // A comma or bracket inside a comment would upset the splitting below, so comments are taken
    // out first.
    const QString sql = withoutComments(createTable);
    // Takes what lies between the first opening and the last closing bracket, so inner brackets
    // stay: CREATE TABLE T (A INTEGER, B VARCHAR(8)) gives A INTEGER, B VARCHAR(8).
    const QString body =
        sql.mid(sql.indexOf(u'(') + 1, sql.lastIndexOf(u')') - sql.indexOf(u'(') - 1);
    QStringList items;
    QString item;
    int depth = 0;
    for (const QChar c : body) {
        depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
        // Only a comma outside all brackets ends an item. The one in NUMERIC(10, 2) is met at
        // depth 1 and stays in its column.
        if (c == u',' && depth == 0) {
            items.append(item.simplified());
            item.clear();
        } else {
            item += c;
        }
    }
    // No comma follows the last item, so it is added after the loop.
    items.append(item.simplified());
    return items;
}

// A column's CHECK, as written (the database keeps it only in the table's text).
QString checkOf(const QString& item) {
    const qsizetype at = item.indexOf(QLatin1String("CHECK"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    int depth = 0;
    // Follows the brackets to the one that closes the check: CHECK (LENGTH(A) = 3) NOT NULL goes
    // to depth 2, comes back to 0 at the last bracket and gives CHECK (LENGTH(A) = 3).
    for (qsizetype i = item.indexOf(u'(', at); i < item.size(); ++i) {
        depth += item[i] == u'(' ? 1 : item[i] == u')' ? -1 : 0;
        if (depth == 0)
            return item.mid(at, i + 1 - at);
    }
    return item.mid(at);
}

// Writes each row as the prefix and its name=value cells, parted by single blanks. NULL is spelled
// out so that it differs from an empty text. sqliteCatalog cuts index lines apart at these blanks,
// so the two must change together.
QStringList rowsOf(QSqlDatabase db, const QString& sql, const QString& prefix) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells.append(
                q.record().fieldName(i) + u'=' +
                (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString().simplified()));
        rows.append(prefix + cells.join(u' '));
    }
    return rows;
}

// An item that begins with one of these words is a constraint of the table and not a column.
const QStringList kConstraintWords = {QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                      QStringLiteral("CONSTRAINT"), QStringLiteral("CHECK"),
                                      QStringLiteral("FOREIGN")};

// What SQLite knows of the schema: tables, columns (type, nullability, default, key position,
// collation, check), indexes with their columns, foreign keys and triggers.
QStringList sqliteCatalog(QSqlDatabase db) {
    static const QRegularExpression collate(QStringLiteral(R"(\bCOLLATE\s+(\w+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QSqlQuery tables(db);
    EXPECT_TRUE(tables.exec(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name")));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        const QString prefix = table + u' ';
        out.append(QStringLiteral("table ") + table);
        out += rowsOf(db, QStringLiteral("PRAGMA table_info(%1)").arg(table), prefix);
        // table_info tells neither the collation nor the checks, so both are taken from the stored
        // CREATE TABLE text.
        for (const QString& item : tableItems(tables.value(1).toString())) {
            // Keys and uniques are told by the pragmas, whether written inline or apart.
            const QString column = item.section(u' ', 0, 0);
            if (kConstraintWords.contains(column.toUpper()))
                continue;
            const auto match = collate.match(item);
            out.append(prefix + column + QStringLiteral(" collate=") +
                       (match.hasMatch() ? match.captured(1).toUpper() : QString()) +
                       QStringLiteral(" ") + checkOf(item));
        }
        for (const QString& index :
             rowsOf(db, QStringLiteral("PRAGMA index_list(%1)").arg(table), prefix)) {
            out.append(index.section(u' ', 0, 0) + u' ' + index.section(u' ', 2));
            const QString name = index.section(QStringLiteral("name="), 1).section(u' ', 0, 0);
            out +=
                rowsOf(db, QStringLiteral("PRAGMA index_info(%1)").arg(name), prefix + name + u' ');
        }
        out += rowsOf(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table), prefix);
    }
    for (const QString& trigger :
         rowsOf(db,
                QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = "
                               "'trigger' ORDER BY name"),
                QStringLiteral("trigger ")))
        out.append(trigger);
    // Catches objects of any other kind, such as a view, that one side has and the other lacks.
    out += rowsOf(db,
                  QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE type NOT "
                                 "IN ('table', 'index', 'trigger') ORDER BY name"),
                  QStringLiteral("other "));
    // With the lines sorted, the order in which objects were created no longer matters; the prefix
    // still tells what each line belongs to.
    out.sort();
    return out;
}

// What PostgreSQL knows of the current schema: tables, columns, constraints (keys, uniques,
// checks, foreign keys), indexes, sequences, triggers and their functions.
QStringList postgresCatalog(QSqlDatabase db) {
    // Each query keeps to the current schema, so the server's own objects stay out. Constraints,
    // indexes and triggers are read as the server writes them back, so the spelling in the script
    // makes no difference there.
    const char* const queries[][2] = {
        {"column ",
         "SELECT table_name, ordinal_position, column_name, data_type, character_maximum_length, "
         "numeric_precision, datetime_precision, is_nullable, column_default, is_identity, "
         "identity_generation, identity_start, identity_increment, collation_name "
         "FROM information_schema.columns WHERE table_schema = current_schema() "
         "ORDER BY table_name, ordinal_position"},
        {"constraint ",
         "SELECT c.conname, CAST(c.conrelid AS regclass), c.contype, pg_get_constraintdef(c.oid) "
         "FROM pg_constraint c WHERE c.connamespace = CAST(current_schema() AS regnamespace) "
         "ORDER BY 1, 2"},
        {"index ", "SELECT tablename, indexname, indexdef FROM pg_indexes "
                   "WHERE schemaname = current_schema() ORDER BY 1, 2"},
        {"relation ", "SELECT relname, relkind FROM pg_class "
                      "WHERE relnamespace = CAST(current_schema() AS regnamespace) ORDER BY 1"},
        {"trigger ",
         "SELECT t.tgname, pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON "
         "c.oid = t.tgrelid WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND "
         "NOT t.tgisinternal ORDER BY 1"},
        {"function ", "SELECT proname, prorettype, prosrc FROM pg_proc "
                      "WHERE pronamespace = CAST(current_schema() AS regnamespace) ORDER BY 1"},
    };
    QStringList out;
    for (const auto& [prefix, sql] : queries)
        out += rowsOf(db, QString::fromLatin1(sql), QString::fromLatin1(prefix));
    out.sort();
    return out;
}

class SchemaDeclarationTest : public test::DbTest {
protected:
    // Both databases of a test share one backend and so go through the same reader, which is what
    // makes their lines comparable.
    QStringList catalog(const DbContext& context) {
        return context.dialect().storesInFile() ? sqliteCatalog(context.db())
                                                : postgresCatalog(context.db());
    }
};

// The fixture's database takes the reference script and a second one of the same backend is built
// by installSchema.
TEST_P(SchemaDeclarationTest, BuildsTheDatabaseThatTheScriptsOfBeforeBuilt) {
    ctx().execScript(referenceScript(ctx().dialect()));
    const QStringList before = catalog(ctx());

    DbContext declared(backend());
    QSqlDatabase db = declared.db();
    EXPECT_EQ(installSchema(db, declared.driver()), int(payrollSchema().size()));
    const QStringList after = catalog(declared);

    // Asks for more than 100 lines, since two catalogues that came back empty would otherwise
    // agree.
    ASSERT_GT(before.size(), 20 * 5);
    // Differences are gathered in both directions. A column whose type changed appears in both
    // lists, once in its old form and once in its new one.
    QStringList missing;
    for (const QString& line : before)
        if (!after.contains(line))
            missing.append(line);
    QStringList added;
    for (const QString& line : after)
        if (!before.contains(line))
            added.append(line);
    EXPECT_TRUE(missing.isEmpty() && added.isEmpty())
        << "built before, not from the declaration:\n  "
        << missing.join(QStringLiteral("\n  ")).toStdString()
        << "\nbuilt from the declaration only:\n  "
        << added.join(QStringLiteral("\n  ")).toStdString();
    // contains() does not see how often a line occurs, so a line repeated on one side shows only
    // in the sizes.
    EXPECT_EQ(after.size(), before.size());
}

VARNEL_INSTANTIATE_DB_TEST(SchemaDeclarationTest);

} // namespace
} // namespace varnel
