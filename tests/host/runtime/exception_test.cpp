/*
 * Checks that an exception carries its message as a QString and as UTF-8 through what(), together
 * with a kind that its class sets. Context can be put in front of the message while the exception
 * travels upwards, and neither kind nor class may change on the way.
 */
#include "host/runtime/exception.h"

#include <gtest/gtest.h>

using namespace varnel;

TEST(Exception, MessageKindAndWhat) {
    // The accented letters matter: plain ASCII would read the same in Latin-1 and could not show a
    // wrong encoding.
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

class AddContext : public ::testing::TestWithParam<ContextCase> {};

// The separator depends on how the context ends: a letter gets a colon and a blank, a colon gets
// only the blank, and a blank or line break gets nothing. The text behind what() has to follow the
// new message.
TEST_P(AddContext, JoinsContextAndMessage) {
    DatabaseError e(QStringLiteral("tabla no existe"));
    e.addContext(QString::fromUtf8(GetParam().context));
    EXPECT_EQ(e.message(), QString::fromUtf8(GetParam().expected));
    EXPECT_STREQ(e.what(), GetParam().expected);
    EXPECT_EQ(e.kind(), ErrorKind::Database);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddContext,
    ::testing::Values(ContextCase{"Leyendo novedades", "Leyendo novedades: tabla no existe"},
                      ContextCase{"Leyendo novedades:", "Leyendo novedades: tabla no existe"},
                      ContextCase{"Leyendo novedades ", "Leyendo novedades tabla no existe"},
                      ContextCase{"Leyendo\n", "Leyendo\ntabla no existe"},
                      ContextCase{"", "tabla no existe"}));

// Regression: context added by a layer that rethrows turned a DatabaseError into a plain Exception.
TEST(Exception, RethrownWithContextKeepsItsClass) {
    // Each layer catches by reference, changes the thrown object and passes it on with a bare
    // throw. Writing "throw e" would copy it as an Exception and lose DatabaseError. The outer
    // layer runs last, so its context stands first.
    const auto layers = [] {
        try {
            try {
                throw DatabaseError(QStringLiteral("tabla no existe"));
            } catch (Exception& e) {
                e.addContext(QStringLiteral("columna 'A': "));
                throw;
            }
        } catch (Exception& e) {
            e.addContext(QStringLiteral("NM_NOVED: "));
            throw;
        }
    };
    try {
        layers();
        FAIL() << "nothing thrown";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("NM_NOVED: columna 'A': tabla no existe"));
        EXPECT_EQ(e.kind(), ErrorKind::Database);
    }
}
