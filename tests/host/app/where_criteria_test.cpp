#include "host/app/where_criteria.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(criterion.has_value()) << error.toStdString();
        EXPECT_EQ(criterion->fieldName, QLatin1String(c.column));
        EXPECT_EQ(criterion->op, c.op);
        EXPECT_EQ(criterion->value, QString::fromUtf8(c.value));
        EXPECT_EQ(criterion->value2, QString::fromUtf8(c.value2));
    }
}

TEST(WhereCondition, RefusesWhatIsNoCondition) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"", "is not COLUMN OP VALUE"},
        {"COD_EMPL", "is not COLUMN OP VALUE"},
        {"COD_EMPL 1001", "is not COLUMN OP VALUE"},
        {"= 1001", "is not COLUMN OP VALUE"},
        {"1COD = 5", "is not COLUMN OP VALUE"},
        {"COD_EMPL; DROP TABLE NM_NOVED = 1", "is not COLUMN OP VALUE"},
        {"NOMLIKE x", "is not COLUMN OP VALUE"},
        // A blank value would narrow nothing, and the run would take every teacher.
        {"COD_EMPL =", "the value is empty"},
        {"COD_CARG = ''", "the value is empty"},
        {"COD_EMPL BETWEEN 1", "BETWEEN takes two values"},
        {"COD_EMPL BETWEEN 1 AND", "BETWEEN takes two values"},
        {"COD_EMPL BETWEEN 1 AND ''", "the value is empty"},
        {"COD_CARG = 'abc", "no closing '"},
        {"COD_CARG = 'a' b", "unexpected text after the value: b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(parseWhereCondition(QString::fromUtf8(c.text), &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_FALSE(error.contains(u'\n'));
    }
}

} // namespace
} // namespace varnel
