#pragma once

#include "host/data/connection_settings.h"

#include <QString>

#include <optional>

namespace varnel {

// A database named on the command line:
//   sqlite:PATH                 an SQLite file (relative or absolute)
//   sqlite:///ABSOLUTE/PATH     the same in URL form (percent-escapes decoded)
//   postgresql://[user@][host][:port]/name   (also postgres://; no host: the local socket)
// The settings carry no password: a URL that holds one is refused, so that it never sits in
// a shell history or a process list. In-memory and file: URI forms of SQLite and control
// characters (decoded ones included) are refused. On failure *error says why (the URL is not
// repeated).
std::optional<ConnectionSettings> parseDatabaseUrl(const QString& url, QString* error);

// The database in URL form for messages; never shows a password.
QString databaseDisplayName(const ConnectionSettings& settings);

} // namespace varnel
