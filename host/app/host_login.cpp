/*
 * Turns the command line and, when asked, the user's settings into a checked login, then hands it
 * on as process-wide globals and as the parameters of a module's load. loginFromOptions looks
 * values up through the same LoginOptions object that addTo registered with the parser, and stops
 * at the first problem. setLoginGlobals connects to the database and moduleLogin copies the
 * connection's password, so a password the server wants has to be in the connection before either
 * is called.
 */
#include "host_login.h"

#include "database_check.h"
#include "database_url.h"
#include "host_settings.h"

#include "gnlibre/session.h"
#include "host/core/ugnproce.h"
#include "host/data/database.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QCoreApplication>

namespace varnel {

namespace {

// `text` comes without its final period, because the setting's name goes in before it: "The code"
// with login/user becomes "The code (setting login/user)."
QString orSetting(bool fromSettings, const char* text, const char* setting) {
    QString help = QString::fromUtf8(text);
    if (fromSettings)
        help += QStringLiteral(" (setting %1)").arg(QLatin1String(setting));
    return help + u'.';
}

} // namespace

// The module option names its setting whatever `fromSettings` says, since modulePathFromOptions
// consults the settings in both cases.
LoginOptions::LoginOptions(bool fromSettings)
    : database({QStringLiteral("d"), QStringLiteral("database")},
               orSetting(fromSettings,
                         "The database: sqlite:PATH or postgresql://[user@]host[:port]/name",
                         "login/database"),
               QStringLiteral("url"))
    , company(QStringLiteral("company"),
              orSetting(fromSettings,
                        "The company code, as GN_EMPRE holds it; picked as the "
                        "window's company selector picks it",
                        "login/company"),
              QStringLiteral("code"))
    , user(QStringLiteral("user"),
           orSetting(fromSettings, "The suite's user code the process runs and logs under",
                     "login/user"),
           QStringLiteral("user"))
    , module(QStringLiteral("module"),
             QStringLiteral("The process module to load (setting module/path; default "
                            "%1 beside the program).")
                 .arg(ProcessModule::defaultRelativePath()),
             QStringLiteral("path")) {}

// Has to run before the parser processes the arguments; an option it does not know is a parse
// error, and isSet() reports it as not given.
void LoginOptions::addTo(QCommandLineParser& parser) const {
    parser.addOption(database);
    parser.addOption(company);
    parser.addOption(user);
    parser.addOption(module);
}

std::optional<HostLogin> loginFromOptions(const QCommandLineParser& parser,
                                          const LoginOptions& options, bool useSettings,
                                          QString* error, bool withCompany) {
    const HostSettings settings = useSettings ? readHostSettings() : HostSettings();
    // An option that was given wins even when it is blank: `--user ""` ends in the missing-option
    // error below and does not fall back to the setting.
    const auto value = [&](const QCommandLineOption& option, const QString& setting) {
        return parser.isSet(option) ? parser.value(option).trimmed() : setting;
    };
    const auto required = [useSettings](const char* option, const char* setting) {
        QString text = QStringLiteral("falta la opción --%1").arg(QLatin1String(option));
        if (useSettings)
            text += QStringLiteral(" (o el ajuste %1)").arg(QLatin1String(setting));
        return text;
    };
    // `error` is written only here, so it is untouched on success and must not be null when
    // something fails.
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };

    const QString databaseUrl = value(options.database, settings.database);
    if (databaseUrl.isEmpty())
        return fail(required("database", "login/database"));
    QString why;
    std::optional<ConnectionSettings> connection = parseDatabaseUrl(databaseUrl, &why);
    if (!connection)
        return fail(QStringLiteral("--database: %1").arg(why));
    // Before anything opens it for writing: nothing of another program's file is changed, and
    // a mistyped path leaves no empty database behind.
    const QString problem = sqliteDatabaseProblem(*connection);
    if (!problem.isEmpty())
        return fail(QStringLiteral("--database: %1").arg(problem));

    const QString company = value(options.company, settings.company);
    if (company.isEmpty())
        return fail(required("company", "login/company"));
    // The starting 0 keeps the optional filled when `withCompany` is false, so that dereferencing
    // it in the return below is valid. In that case the text must still be non-empty but is not
    // parsed: "1,2" passes and the login carries company 0.
    std::optional<qint16> code = qint16(0);
    if (withCompany && !(code = companyCode(company, &why)))
        return fail(why);

    const QString user = value(options.user, settings.user);
    if (user.isEmpty())
        return fail(required("user", "login/user"));
    // Counted in UTF-16 units on the trimmed text; a code of exactly the maximum length passes.
    if (user.size() > Ugnproce::kUserCodeLength)
        return fail(QStringLiteral("--user: el código de usuario '%1' tiene %2 caracteres; el "
                                   "código de usuario tiene a lo sumo %3")
                        .arg(user)
                        .arg(user.size())
                        .arg(Ugnproce::kUserCodeLength));
    return HostLogin{*connection, *code, user};
}

std::optional<qint16> companyCode(const QString& text, QString* error) {
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    // The range is checked on the int, before narrowing: 40000 cast straight to qint16 would wrap
    // to -25536 and select another company. Empty text and "12.5" fail in toInt.
    if (!ok || code < -32768 || code > 32767) {
        *error = QStringLiteral("--company lleva el código de una empresa, un número entero de "
                                "-32768 a 32767, no '%1'")
                     .arg(text);
        return std::nullopt;
    }
    return qint16(code);
}

QString modulePathFromOptions(const QCommandLineParser& parser, const LoginOptions& options) {
    if (parser.isSet(options.module))
        return parser.value(options.module);
    // The settings file is read only when the option is absent. The option's value is returned as
    // typed, whereas the setting arrives trimmed.
    const QString setting = readHostSettings().modulePath;
    return setting.isEmpty() ? ProcessModule::defaultPath() : setting;
}

int32_t takeSessionNumber(const ConnectionSettings& settings) {
    SDatabase db;
    db.setConnectionSettings(settings);
    db.open();
    // A database in a file was already examined by loginFromOptions; a server can be checked only
    // over an open connection, so it is done here, before the session number is asked for.
    if (!SqlDialect::forDriver(settings.driver).storesInFile()) {
        QSqlDatabase connection = db.sqlDatabase();
        const QString problem =
            payrollSchemaProblem(connection, settings.driver, databaseDisplayName(settings));
        if (!problem.isEmpty())
            throw Exception(problem, ErrorKind::NotFound);
    }
    return GnSession::GenerarSesion(db);
}

void setLoginGlobals(const HostLogin& login) {
    // Comes first because it can throw: the user code and the driver then keep their previous
    // values.
    Ugnproce::gInSessionID = takeSessionNumber(login.connection);
    Ugnproce::gStCodiUsua = login.user;
    Ugnproce::gStDriver = login.connection.driver;
}

ModuleLogin moduleLogin(const HostLogin& login, bool withCompany) {
    ModuleLogin m;
    m.protocol = login.connection.driver;
    m.alias = login.connection.database;
    m.server = login.connection.server;
    m.user = login.connection.user;
    m.password = login.connection.password;
    // Blank and "0" differ: 0 is an acceptable company code, so a login without a company must not
    // pass on its default 0 as text.
    m.company = withCompany ? QString::number(login.company) : QString();
    // Version and today's date joined by a semicolon. The version is the one hostMain sets on the
    // application, so this has to run after that.
    m.versionAndDate = QCoreApplication::applicationVersion() + u';' + dateToStr(today());
    return m;
}

} // namespace varnel
