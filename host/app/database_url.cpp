/*
 * Turns the database text given by a user into ConnectionSettings, and settings back into a text
 * for messages. The prefix selects the SQLite or the PostgreSQL parser; both refuse through one
 * helper that stores the reason and returns nullopt. Percent-encoded parts are decoded before they
 * are tested, so the tests see the same characters that are stored. No password passes through
 * here: a URL holding one is refused, and the displayed form has none.
 */
#include "database_url.h"

#include "host/data/sql_dialect.h"

#include <QUrl>

#include <algorithm>

namespace varnel {

namespace {

const QString kForms =
    QStringLiteral("sqlite:RUTA o postgresql://[usuario@]servidor[:puerto]/nombre");

// Lets each refusal be a single return statement. A caller that does not want the reason may pass
// a null error.
std::optional<ConnectionSettings> fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

// A control character (a decoded %00 included) would make the file or database that is opened
// differ from the one the messages name.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<ConnectionSettings> parseSqlite(const QString& rest, QString* error) {
    QString path = rest;
    // The two slashes of the empty authority are cut and the rest is decoded: "///srv/my%20db"
    // becomes "/srv/my db". The plain form is taken literally, so a percent sign there stays part
    // of the file name.
    if (path.startsWith(QLatin1String("//"))) {
        // URL form: only an empty authority makes sense for a local file.
        if (!path.startsWith(QLatin1String("///")))
            return fail(error, QStringLiteral("un URL de SQLite nombra un archivo local: "
                                              "sqlite:RUTA o sqlite:///ruta/absoluta"));
        path = QUrl::fromPercentEncoding(path.mid(2).toUtf8());
    }
    if (path.isEmpty())
        return fail(error, QStringLiteral("sqlite: lleva la ruta del archivo de la base de datos"));
    if (hasControlCharacter(path))
        return fail(error, QStringLiteral("la ruta de SQLite contiene un carácter de control"));
    // SQLite would open ":memory:" (and may give other names that begin with ':' a meaning) as a
    // database that vanishes at the end, and reads "file:" names as URIs with their own options.
    if (path.startsWith(u':'))
        return fail(error, QStringLiteral("sqlite: lleva la ruta de un archivo; una base de datos "
                                          "en memoria (in-memory) no guarda nada. Un archivo "
                                          "cuyo nombre empieza por ':' se escribe ./:nombre"));
    // This and the colon test matter only for the plain form; a path from the URL form begins with
    // a slash.
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return fail(error, QStringLiteral("sqlite: lleva una ruta simple, no un file: URI; escriba "
                                          "sqlite:RUTA o sqlite:///ruta/absoluta"));
    ConnectionSettings settings;
    settings.driver = QStringLiteral("SQLITE");
    settings.database = path;
    return settings;
}

std::optional<ConnectionSettings> parsePostgres(const QString& text, QString* error) {
    const QUrl url(text, QUrl::StrictMode);
    // Strict mode reports a malformed URL instead of repairing it. Only the part of Qt's error
    // before the first semicolon is shown, because Qt appends the offending source text after it.
    if (!url.isValid())
        return fail(error,
                    QStringLiteral("el URL de PostgreSQL está mal formado (%1); se espera %2")
                        .arg(url.errorString().section(u';', 0, 0), kForms));
    // Looks at the encoded form, where a colon belonging to the user name stays %3A; a bare colon
    // therefore means that a password follows.
    if (url.userInfo(QUrl::FullyEncoded).contains(u':'))
        return fail(error, QStringLiteral("la contraseña (password) no va en el URL; póngala en "
                                          "VARNEL_DB_PASSWORD o escríbala cuando se pida"));
    // The settings filled in below have no place for a query or fragment, so these are refused
    // rather than silently dropped.
    if (url.hasQuery() || url.hasFragment())
        return fail(
            error, QStringLiteral("el URL de PostgreSQL no lleva ?consulta (query) ni #fragmento"));
    const QString path = url.path(QUrl::FullyDecoded);
    const QString name = path.mid(1);
    if (hasControlCharacter(path) || hasControlCharacter(url.userName(QUrl::FullyDecoded)) ||
        hasControlCharacter(url.host(QUrl::FullyDecoded)))
        return fail(error, QStringLiteral("el URL de PostgreSQL contiene un carácter de control"));
    // Exactly one path segment is accepted: "/nomina" gives nomina, while "/" and "/a/b" are
    // refused. The path is already decoded, so a %2F inside the name counts as a slash too.
    if (!path.startsWith(u'/') || name.isEmpty() || name.contains(u'/'))
        return fail(
            error,
            QStringLiteral("el URL de PostgreSQL debe terminar en /nombre, la base de datos que "
                           "se usa"));

    ConnectionSettings settings;
    settings.driver = QStringLiteral("PG");
    settings.user = url.userName(QUrl::FullyDecoded);
    settings.database = name;
    QString server = url.host(QUrl::FullyDecoded);
    int port = url.port(-1);
    // "host[:port]" is split at the last colon, so an IPv6 address always carries its port.
    if (server.contains(u':') && port < 0)
        port = 5432;
    if (port >= 0)
        server += u':' + QString::number(port);
    settings.server = server;
    return settings;
}

} // namespace

std::optional<ConnectionSettings> parseDatabaseUrl(const QString& url, QString* error) {
    // The prefix is matched in any letter case, and 7 is the length of "sqlite:".
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive))
        return parseSqlite(url.mid(7), error);
    if (url.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return parsePostgres(url, error);
    const qsizetype colon = url.indexOf(u':');
    const QString scheme = colon > 0 ? url.left(colon) : QString();
    const bool plainScheme =
        !scheme.isEmpty() && std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
            return c.isLetterOrNumber() || c == u'+' || c == u'-';
        });
    if (plainScheme)
        return fail(error, QStringLiteral("no se admiten bases de datos de tipo '%1'; use %2")
                               .arg(scheme, kForms));
    return fail(error, QStringLiteral("la base de datos se indica como %1").arg(kForms));
}

// Shows the user name when there is one, so messages tell apart logins to the same server and
// database.
QString databaseDisplayName(const ConnectionSettings& settings) {
    if (SqlDialect::forDriver(settings.driver).storesInFile())
        return QStringLiteral("sqlite:") + settings.database;
    QString text = QStringLiteral("postgresql://");
    if (!settings.user.isEmpty())
        text += settings.user + u'@';
    return text + settings.server + u'/' + settings.database;
}

} // namespace varnel
