/*
 * Checks the translation of query-by-example criteria into an SQL condition, first as text and
 * then as a database runs it. The builder takes the declared fields, the criteria and the
 * upper-casing flag, and returns the condition with its parameter names and values, which the
 * caller binds by name. Typed values never become part of the text; field names do, so they must
 * match a declared field. The database part runs such conditions on a small table, because the
 * upper-casing of the value happens in the program and that of the column in the database, and
 * both must agree.
 */
#include "host/framework/qbe_criteria.h"
#include "tests/support/db_context.h"

#include "host/data/database.h"
#include "host/data/query.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <gtest/gtest.h>

namespace {

using varnel::QbeCriterion;
using varnel::QbeField;
using varnel::QbeOperator;
using varnel::QbeValueKind;
using varnel::Variant;

// The two numbers are the lowest and highest value allowed for an integer field. The other kinds
// do not use them: 1000 is accepted for COD_EMPL although both are 0.
const QList<QbeField> kFields = {
    {"COD_EMPL", "Identificación", QbeValueKind::Float, 0, 0},
    {"NRO_CONT", "Nro. Contrato", QbeValueKind::FixedText, 0, 0},
    {"COD_CARG", "Cargo", QbeValueKind::Text, 0, 0},
    {"COD_CCOS", "Centro de Costo", QbeValueKind::Integer, -32768, 32767},
    {"FEC_VENC", "Fecha Vencimiento", QbeValueKind::DateTime, 0, 0},
};

TEST(QbeCriteria, ConditionTextAndBoundValues) {
    // Written by the program's own date routine, so that the typed text has the form that the
    // builder reads.
    const QString day = varnel::dateToStr(varnel::encodeDate(2024, 6, 30));
    struct Case {
        const char* name;
        QList<QbeCriterion> criteria;
        bool upper;
        const char* sql;
        QList<Variant> values;
    };
    const QList<Case> cases = {
        {"nothing set", {}, true, "", {}},
        {"blank values set nothing", {{"COD_CARG", QbeOperator::Equals, "  ", ""}}, true, "", {}},
        {"text upper-cased on both sides",
         {{"COD_CARG", QbeOperator::Equals, "doc'1", ""}},
         true,
         "UPPER(COD_CARG) = :QBE1",
         {Variant("DOC'1")}},
        {"text as typed without SQLUpperCase",
         {{"COD_CARG", QbeOperator::Equals, "doc", ""}},
         false,
         "COD_CARG = :QBE1",
         {Variant("doc")}},
        {"fixed text ignores trailing blanks",
         {{"NRO_CONT", QbeOperator::Equals, "c-1  ", ""}},
         true,
         "RTRIM(UPPER(NRO_CONT)) = :QBE1",
         {Variant("C-1")}},
        {"number and date joined by AND",
         {{"COD_EMPL", QbeOperator::Greater, "1000", ""}, {"FEC_VENC", QbeOperator::Less, day, ""}},
         true,
         "COD_EMPL > :QBE1 AND FEC_VENC < :QBE2",
         {Variant(1000.0), Variant::fromDate(varnel::encodeDate(2024, 6, 30))}},
        {"between takes two values",
         {{
             "COD_CCOS",
             QbeOperator::Between,
             "1",
             "20",
         }},
         true,
         "COD_CCOS BETWEEN :QBE1 AND :QBE2",
         {Variant(int64_t(1)), Variant(int64_t(20))}},
        {"differs keeps rows without value",
         {{"COD_CCOS", QbeOperator::Differs, "5", ""}},
         true,
         "(COD_CCOS IS NULL OR COD_CCOS <> :QBE1)",
         {Variant(int64_t(5))}},
        {"like patterns take % and _ literally",
         {{"COD_CARG", QbeOperator::Contains, "5%_!", ""}},
         false,
         "COD_CARG LIKE :QBE1 ESCAPE '!'",
         {Variant("%5!%!_!!%")}},
        {"at least and at most",
         {{"COD_EMPL", QbeOperator::GreaterOrEqual, "1000", ""},
          {"COD_CCOS", QbeOperator::LessOrEqual, "7", ""}},
         true,
         "COD_EMPL >= :QBE1 AND COD_CCOS <= :QBE2",
         {Variant(1000.0), Variant(int64_t(7))}},
        {"like keeps the user's wildcards, only the escape character is literal",
         {{"COD_CARG", QbeOperator::Like, "d_c%!\\", ""}},
         true,
         "UPPER(COD_CARG) LIKE :QBE1 ESCAPE '!'",
         {Variant("D_C%!!\\")}},
        {"begins with",
         {{"NRO_CONT", QbeOperator::BeginsWith, "ab", ""}},
         true,
         "RTRIM(UPPER(NRO_CONT)) LIKE :QBE1 ESCAPE '!'",
         {Variant("AB%")}},
        {"empty needs no value",
         {{"COD_CARG", QbeOperator::IsEmpty, "", ""}, {"FEC_VENC", QbeOperator::IsEmpty, "x", ""}},
         true,
         "(COD_CARG IS NULL OR RTRIM(COD_CARG) = '') AND FEC_VENC IS NULL",
         {}},
        {"field names ignore letter case",
         {{"cod_carg", QbeOperator::Equals, "x", ""}},
         false,
         "COD_CARG = :QBE1",
         {Variant("x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto condition = varnel::buildQbeCondition(kFields, c.criteria, c.upper);
        EXPECT_EQ(condition.sql, QString::fromUtf8(c.sql));
        // Must stop on a difference, since the loop indexes both lists by the expected size.
        ASSERT_EQ(condition.values.size(), c.values.size());
        for (int i = 0; i < c.values.size(); ++i) {
            // The type counts as well as the value: a number or date has to be bound as such, not
            // as the text that was typed.
            EXPECT_EQ(condition.values[i].type(), c.values[i].type()) << i;
            EXPECT_TRUE(condition.values[i] == c.values[i])
                << condition.values[i].toString().toStdString();
            // Names count from 1 across all criteria and carry no colon, unlike in the text: index
            // 0 is QBE1, written there as :QBE1. A between takes two of them in a row.
            EXPECT_EQ(condition.parameterNames[i], QStringLiteral("QBE%1").arg(i + 1));
        }
    }
}

// A value that does not fit its field raises a conversion error with the field's label, so that
// the user knows which entry to correct. Nothing is shortened, rounded or left out to make it fit.
TEST(QbeCriteria, RefusedValuesNameTheField) {
    struct Case {
        const char* name;
        QbeCriterion criterion;
        const char* label;
    };
    // 40000 is a valid number but lies above the limit of 32767 declared for COD_CCOS. Between is
    // refused when its upper end is blank, and the pattern operators are refused on numbers. The
    // NUL is added as a QChar because inside an ordinary literal it would end the text before the
    // builder saw it.
    const Case cases[] = {
        {"text in a number", {"COD_EMPL", QbeOperator::Equals, "1 OR 1=1", ""}, "Identificación"},
        {"out of the 16-bit range",
         {"COD_CCOS", QbeOperator::Equals, "40000", ""},
         "Centro de Costo"},
        {"fraction in an integer", {"COD_CCOS", QbeOperator::Equals, "1.5", ""}, "Centro de Costo"},
        {"no date", {"FEC_VENC", QbeOperator::Equals, "31/02/2024x", ""}, "Fecha Vencimiento"},
        {"between without upper end",
         {"COD_CCOS", QbeOperator::Between, "1", ""},
         "Centro de Costo"},
        {"like on a number", {"COD_EMPL", QbeOperator::Contains, "12", ""}, "Identificación"},
        {"own pattern on a number", {"COD_EMPL", QbeOperator::Like, "1%", ""}, "Identificación"},
        // Regression: a NUL cut SQLite's LIKE pattern there, matching on the part before it.
        {"NUL in a text value",
         {"COD_CARG", QbeOperator::BeginsWith, QStringLiteral("do") + QChar(0) + "zz", ""},
         "Cargo"},
        {"NUL in the upper end",
         {"NRO_CONT", QbeOperator::Between, "a", QStringLiteral("b") + QChar(0)},
         "Nro. Contrato"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Each criterion is built alone, so the label in the message can only come from the
            // field under test.
            varnel::buildQbeCondition(kFields, {c.criterion}, true);
            ADD_FAILURE() << "accepted";
        } catch (const varnel::Exception& e) {
            EXPECT_EQ(e.kind(), varnel::ErrorKind::Conversion);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.label)))
                << e.message().toStdString();
        }
    }
}

TEST(QbeCriteria, UnknownFieldIsRefused) {
    // A name from outside (a command line) that is no declared field never reaches the text.
    try {
        varnel::buildQbeCondition(
            kFields, {{"1=1; DROP TABLE NM_DHODO", QbeOperator::Equals, "x", ""}}, true);
        ADD_FAILURE() << "accepted";
    } catch (const varnel::Exception& e) {
        // Another kind than for a refused value: here the field is at fault, not what was typed
        // for it.
        EXPECT_EQ(e.kind(), varnel::ErrorKind::NotFound);
    }
}

// Going through the whole operator list means that a new operator is covered as soon as
// qbeOperators() returns it. Its text must be unique, or it would read back as another one.
TEST(QbeCriteria, OperatorNamesReadBack) {
    for (QbeOperator op : varnel::qbeOperators()) {
        SCOPED_TRACE(varnel::qbeOperatorText(op).toStdString());
        EXPECT_EQ(varnel::qbeOperatorFromText(varnel::qbeOperatorText(op)), op);
    }
    // Blanks around the name are ignored, and a name that is not known gives an empty result
    // instead of an exception.
    EXPECT_EQ(varnel::qbeOperatorFromText(QStringLiteral(" Between ")), QbeOperator::Between);
    EXPECT_EQ(varnel::qbeOperatorFromText(QStringLiteral("LIKE")), QbeOperator::Like);
    EXPECT_FALSE(varnel::qbeOperatorFromText(QStringLiteral("ilike")).has_value());
}

// The condition as the database runs it, on both backends and with the connections' own
// UPPER and LIKE.
class QbeOnDatabase : public varnel::test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ctx().exec(QStringLiteral("CREATE TABLE qbe_t (id INTEGER, nom VARCHAR(20))"));
        int id = 0;
        // The rows get ids 1 to 7 in this order. They differ only in letter case, accent or ß
        // against ss, so a wrong comparison shows up as a missing or an extra name.
        for (const char* name : {"straße", "Straße", "strasse", "José", "JOSÉ", "abc", "ABC"})
            ctx().exec(QStringLiteral("INSERT INTO qbe_t VALUES (%1, '%2')")
                           .arg(++id)
                           .arg(QString::fromUtf8(name)));
        // The queries go through a connection of the program's own class with the same settings,
        // because its UPPER and LIKE are what is being tested.
        db.setConnectionSettings(ctx().settings());
    }

    // Returns the matching names in the order of insertion. The value must not be blank: a
    // criterion without a value gives an empty condition, which would leave WHERE with nothing
    // behind it.
    QStringList matches(QbeOperator op, const char* value, bool upper) {
        const QList<QbeField> fields = {{"NOM", "Nombre", QbeValueKind::Text, 0, 0}};
        const auto condition =
            varnel::buildQbeCondition(fields, {{"NOM", op, QString::fromUtf8(value), ""}}, upper);
        varnel::SQuery q;
        q.setDatabase(&db);
        q.setSqlText(QStringLiteral("SELECT nom FROM qbe_t WHERE ") + condition.sql +
                     QStringLiteral(" ORDER BY id"));
        // The values are bound by the names that the builder returned, so this works for any
        // number of parameters.
        for (int i = 0; i < condition.parameterNames.size(); ++i)
            q.paramByName(condition.parameterNames[i]).setValue(condition.values[i]);
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.field(0).asString();
        return names;
    }

    // A member, so that it outlives the query that each call of matches() opens on it.
    varnel::SDatabase db;
};

TEST_P(QbeOnDatabase, UpperCasingAndLikeAgreeOnBothBackends) {
    struct Case {
        const char* name;
        QbeOperator op;
        const char* value;
        bool upper;
        QStringList expected;
    };
    // With upper-casing on, straße must find both spellings with ß but not strasse, which would
    // match if either side turned ß into SS. With it off, the pattern for b finds abc and not ABC,
    // and Str finds Straße alone, since the other two begin with a small s.
    const Case cases[] = {
        // Regression: the column side turned ß into SS on SQLite, the value side kept it.
        {"sharp s finds itself", QbeOperator::Equals, "straße", true, {"straße", "Straße"}},
        {"sharp s in a pattern", QbeOperator::BeginsWith, "STRAß", true, {"straße", "Straße"}},
        {"accented letters", QbeOperator::Contains, "osé", true, {"José", "JOSÉ"}},
        // Regression: SQLite's LIKE ignored the case of ASCII letters with upper-casing off.
        {"like keeps case", QbeOperator::Contains, "b", false, {"abc"}},
        {"like keeps case of the start", QbeOperator::BeginsWith, "Str", false, {"Straße"}},
        {"equals keeps case", QbeOperator::Equals, "ABC", false, {"ABC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared in order, which is fixed by the sort on id.
        EXPECT_EQ(matches(c.op, c.value, c.upper), c.expected);
    }
}

VARNEL_INSTANTIATE_DB_TEST(QbeOnDatabase);

} // namespace
