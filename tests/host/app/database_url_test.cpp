#include "host/app/database_url.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(DatabaseUrl, ReadsTheFormsWeTake) {
    struct Case {
        const char* url;
        const char* driver;
        const char* server;
        const char* database;
        const char* user;
    };
    const Case cases[] = {
        {"sqlite:demo.db", "SQLITE", "", "demo.db", ""},
        {"sqlite:/srv/nomina/a b.db", "SQLITE", "", "/srv/nomina/a b.db", ""},
        {"sqlite:///srv/nomina/a%20b.db", "SQLITE", "", "/srv/nomina/a b.db", ""},
        {"sqlite:./:memory:", "SQLITE", "", "./:memory:", ""},
        {"sqlite:///:memory:", "SQLITE", "", "/:memory:", ""},
        {"SQLite:demo.db", "SQLITE", "", "demo.db", ""},
        {"postgresql://varnel@127.0.0.1:54329/nomina", "PG", "127.0.0.1:54329", "nomina", "varnel"},
        {"postgres://db.colegio.edu.co/nomina", "PG", "db.colegio.edu.co", "nomina", ""},
        {"postgresql:///nomina", "PG", "", "nomina", ""},
        {"postgresql://ana%40sede@db/nomina", "PG", "db", "nomina", "ana@sede"},
        {"postgresql://u@[::1]/nomina", "PG", "::1:5432", "nomina", "u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const auto settings = parseDatabaseUrl(QString::fromUtf8(c.url), &error);
        ASSERT_TRUE(settings.has_value()) << error.toStdString();
        EXPECT_EQ(settings->driver, QLatin1String(c.driver));
        EXPECT_EQ(settings->server, QLatin1String(c.server));
        EXPECT_EQ(settings->database, QLatin1String(c.database));
        EXPECT_EQ(settings->user, QLatin1String(c.user));
        EXPECT_TRUE(settings->password.isEmpty());
    }
}

TEST(DatabaseUrl, RefusesTheRestWithoutRepeatingSecrets) {
    struct Case {
        const char* url;
        const char* because;
    };
    const Case cases[] = {
        {"", "se indica como"},
        {"nomina.db", "se indica como"},
        {"mysql://root:hunter22@host/nomina", "tipo 'mysql'"},
        {"sqlite:", "lleva la ruta"},
        {"sqlite://host/nomina.db", "archivo local"},
        {"postgresql://ana:hunter22@host/nomina", "password"},
        {"postgresql://ana:@host/nomina", "password"},
        {"postgresql://host:99999/nomina", "mal formado"},
        {"postgresql://host/", "/nombre"},
        {"postgresql://host", "/nombre"},
        {"postgresql://host/nomina/otra", "/nombre"},
        {"postgresql://host/nomina?sslmode=require", "?consulta"},
        // Regression: in-memory and URI forms reported "Created" and kept nothing, and a
        // decoded control character opened another name than the messages showed.
        {"sqlite::memory:", "in-memory"},
        {"sqlite::MEMORY:", "in-memory"},
        {"sqlite:file:/x.db?mode=memory", "file: URI"},
        {"sqlite:FILE:nomina.db", "file: URI"},
        {"sqlite:///srv/nomina%00.db", "carácter de control"},
        {"sqlite:///srv/nomina%0A.db", "carácter de control"},
        {"sqlite:nomina\x01.db", "carácter de control"},
        {"sqlite:nomina\t.db", "carácter de control"},
        {"postgresql://host/nomina%00x", "carácter de control"},
        {"postgresql://ana%07@host/nomina", "carácter de control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        EXPECT_FALSE(parseDatabaseUrl(QString::fromUtf8(c.url), &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.because))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("hunter22"))) << error.toStdString();
    }
}

TEST(DatabaseUrl, DisplayNameNeverShowsThePassword) {
    auto settings = parseDatabaseUrl(QStringLiteral("postgresql://ana@db:5433/nomina"), nullptr);
    ASSERT_TRUE(settings.has_value());
    settings->password = QStringLiteral("hunter22");
    EXPECT_EQ(databaseDisplayName(*settings), QStringLiteral("postgresql://ana@db:5433/nomina"));
}

} // namespace
} // namespace varnel
