/*
 * Checks how parseWhereCondition turns one typed condition into a column, an operator and one or
 * two values, and how it refuses text that is no condition. Both tests walk a table of cases:
 * accepted rows compare the parts of the criterion, refused rows look for a fragment of the error
 * text. A trace with the condition's text names the failing row.
 */
#include "host/app/where_criteria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

TEST(WhereCondition, ReadsColumnOperatorAndValues) {
    struct Case {
        const char* text;
        const char* column;
        QbeOperator op;
        const char* value;
        const char* value2;
    };
    // Two-character operators must be tried before their first character: otherwise
    // "COD_EMPL>=1000" would read as Greater with the value "=1000". The column keeps the case it
    // was typed in, quotes protect blanks and the word AND, a doubled quote stands for one, and a
    // quote inside an unquoted value is plain text.
    const Case cases[] = {
        {"COD_EMPL=1001", "COD_EMPL", QbeOperator::Equals, "1001", ""},
        {"  COD_EMPL = 1001  ", "COD_EMPL", QbeOperator::Equals, "1001", ""},
        {"COD_CCOS<>5", "COD_CCOS", QbeOperator::Differs, "5", ""},
        {"COD_EMPL>1000", "COD_EMPL", QbeOperator::Greater, "1000", ""},
        {"COD_EMPL < 1000", "COD_EMPL", QbeOperator::Less, "1000", ""},
        {"COD_EMPL>=1000", "COD_EMPL", QbeOperator::GreaterOrEqual, "1000", ""},
        {"COD_EMPL <= 1000", "COD_EMPL", QbeOperator::LessOrEqual, "1000", ""},
        {"COD_CARG LIKE 'DOC%'", "COD_CARG", QbeOperator::Like, "DOC%", ""},
        {"cod_carg like doc_1", "cod_carg", QbeOperator::Like, "doc_1", ""},
        {"COD_EMPL BETWEEN 1000 AND 2000", "COD_EMPL", QbeOperator::Between, "1000", "2000"},
        {"COD_EMPL between 1000 and 2000", "COD_EMPL", QbeOperator::Between, "1000", "2000"},
        {"NRO_CONT BETWEEN 'A AND B' AND \"C\"", "NRO_CONT", QbeOperator::Between, "A AND B", "C"},
        {"NRO_CONT = 'O''Brien'", "NRO_CONT", QbeOperator::Equals, "O'Brien", ""},
        {"NRO_CONT=\" two words \"", "NRO_CONT", QbeOperator::Equals, " two words ", ""},
        {"COD_CARG = it's", "COD_CARG", QbeOperator::Equals, "it's", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto criterion = parseWhereCondition(QString::fromUtf8(c.text), &error);
        // This must be an assertion, because the checks below dereference the criterion.
        ASSERT_TRUE(criterion.has_value()) << error.toStdString();
        EXPECT_EQ(criterion->fieldName, QLatin1String(c.column));
        EXPECT_EQ(criterion->op, c.op);
        EXPECT_EQ(criterion->value, QString::fromUtf8(c.value));
        // Qt treats a null and an empty QString as equal, so operators with one value pass whether
        // value2 is unset or empty.
        EXPECT_EQ(criterion->value2, QString::fromUtf8(c.value2));
    }
}

TEST(WhereCondition, RefusesWhatIsNoCondition) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"", "no tiene la forma COLUMNA OP VALOR"},
        {"COD_EMPL", "no tiene la forma COLUMNA OP VALOR"},
        {"COD_EMPL 1001", "no tiene la forma COLUMNA OP VALOR"},
        {"= 1001", "no tiene la forma COLUMNA OP VALOR"},
        {"1COD = 5", "no tiene la forma COLUMNA OP VALOR"},
        {"COD_EMPL; DROP TABLE NM_NOVED = 1", "no tiene la forma COLUMNA OP VALOR"},
        {"NOMLIKE x", "no tiene la forma COLUMNA OP VALOR"},
        // A blank value would narrow nothing, and the run would take every teacher.
        {"COD_EMPL =", "el valor está vacío"},
        {"COD_CARG = ''", "el valor está vacío"},
        {"COD_EMPL BETWEEN 1", "BETWEEN lleva dos valores"},
        {"COD_EMPL BETWEEN 1 AND", "BETWEEN lleva dos valores"},
        {"COD_EMPL BETWEEN 1 AND ''", "el valor está vacío"},
        {"COD_CARG = 'abc", "falta la ' de cierre"},
        {"COD_CARG = 'a' b", "sobra texto después del valor: b"},
    };
    // Regression: a 100 KB pattern reached the database and ended the run with its limit.
    const std::string longPattern = "NRO_CONT LIKE '" + std::string(100 * 1024, '%') + "'";
    // The value alone has kMaxWhereLength characters; the column, operator and quotes add 13 more,
    // which takes the whole condition over the limit.
    const std::string tooLong = "COD_CARG = '" + std::string(size_t(kMaxWhereLength), 'x') + "'";
    // These cases only point into the two strings above, which must stay alive and unchanged until
    // the loop ends.
    const Case limits[] = {{longPattern.c_str(), "el límite es 1000"},
                           {tooLong.c_str(), "el límite es 1000"}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(limits), std::end(limits));
    for (const Case& c : all) {
        // The trace is cut to 60 characters so that a failure does not print the 100 KB pattern.
        SCOPED_TRACE(std::string(c.text).substr(0, 60));
        QString error;
        EXPECT_FALSE(parseWhereCondition(QString::fromUtf8(c.text), &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_FALSE(error.contains(u'\n'));
    }
}

} // namespace
} // namespace varnel
