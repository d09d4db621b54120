#pragma once

#include "process_module.h"

#include "host/data/connection_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace varnel {

// The login of `varnel gui` and `varnel run`: the database, the company and the suite's user.
struct HostLogin {
    ConnectionSettings connection;
    qint16 company = 0;
    QString user;
};

// The options both commands take for it, and the module's path.
struct LoginOptions {
    QCommandLineOption database;
    QCommandLineOption company;
    QCommandLineOption user;
    QCommandLineOption module;

    // `fromSettings`: the help names the setting that stands in for an option not given.
    explicit LoginOptions(bool fromSettings);
    void addTo(QCommandLineParser& parser) const;
};

// The login from the options; with `useSettings`, an option not given is taken from the user's
// settings (host_settings.h). An SQLite database must be a payroll database already
// (sqliteDatabaseProblem: read-only, nothing created); a user code is at most
// Ugnproce::kUserCodeLength long. Without `withCompany` the company is left 0 (the options
// name several; the caller reads them). On failure *error says in one line what is wrong,
// naming the option.
std::optional<HostLogin> loginFromOptions(const QCommandLineParser& parser,
                                          const LoginOptions& options, bool useSettings,
                                          QString* error, bool withCompany = true);
// A company code as --company gives it: a whole number from -32768 to 32767. On failure
// *error says why in one line.
std::optional<qint16> companyCode(const QString& text, QString* error);
// --module, else the setting module/path, else ProcessModule::defaultPath().
QString modulePathFromOptions(const QCommandLineParser& parser, const LoginOptions& options);

// A new login id for the error log (GnSession::GenerarSesion), on a connection of its own that
// is closed again. A database on a server is first checked to hold the payroll schema
// (Exception(NotFound) saying what is missing). Throws DatabaseError with the database's text.
int32_t takeSessionNumber(const ConnectionSettings& settings);

// Writes the globals a module reads besides its load parameters: user code, driver and a new
// login id (takeSessionNumber, whose errors it throws).
void setLoginGlobals(const HostLogin& login);

// What the module's load is given. The company is left blank when `withCompany` is false.
ModuleLogin moduleLogin(const HostLogin& login, bool withCompany);

} // namespace varnel
