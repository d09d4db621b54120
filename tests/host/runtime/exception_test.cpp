#include "host/runtime/exception.h"

#include <gtest/gtest.h>

using namespace varnel;

TEST(Exception, MessageKindAndWhat) {
    const Exception e(QStringLiteral("Año inválido"), ErrorKind::NotFound);
    EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    EXPECT_EQ(e.message(), QStringLiteral("Año inválido"));
    EXPECT_STREQ(e.what(), "Año inválido"); // UTF-8
    EXPECT_EQ(Exception(QStringLiteral("x")).kind(), ErrorKind::General);
}

TEST(Exception, KindsOfTheDerivedClasses) {
    EXPECT_EQ(ConversionError(QStringLiteral("a")).kind(), ErrorKind::Conversion);
    EXPECT_EQ(DateEncodingError(QStringLiteral("a")).kind(), ErrorKind::DateEncoding);
    EXPECT_EQ(DatabaseError(QStringLiteral("a")).kind(), ErrorKind::Database);
}

TEST(Exception, CaughtAsStdException) {
    try {
        throw ConversionError(QStringLiteral("'x' is not a valid date"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid date");
    }
}

struct ContextCase {
    const char* context;
    const char* expected;
};

void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << '"' << c.context << '"';
}

class WithContext : public ::testing::TestWithParam<ContextCase> {};

TEST_P(WithContext, JoinsContextAndMessage) {
    const DatabaseError e(QStringLiteral("tabla no existe"));
    const Exception c = e.withContext(QString::fromUtf8(GetParam().context));
    EXPECT_EQ(c.message(), QString::fromUtf8(GetParam().expected));
    EXPECT_STREQ(c.what(), GetParam().expected);
    EXPECT_EQ(c.kind(), ErrorKind::Database);
    EXPECT_EQ(e.message(), QStringLiteral("tabla no existe")); // the original is unchanged
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithContext,
    ::testing::Values(ContextCase{"Leyendo novedades", "Leyendo novedades: tabla no existe"},
                      ContextCase{"Leyendo novedades:", "Leyendo novedades: tabla no existe"},
                      ContextCase{"Leyendo novedades ", "Leyendo novedades tabla no existe"},
                      ContextCase{"Leyendo\n", "Leyendo\ntabla no existe"},
                      ContextCase{"", "tabla no existe"}));
