#pragma once

#include <QString>

namespace varnel {

// What the user's settings (~/.config/Varnel/varnel.conf, INI) give the host when the command
// line does not: login/database (a database URL), login/company, login/user and module/path.
// Unset keys read as empty. The file holds no password: one found there is not read.
struct HostSettings {
    QString database;
    QString company;
    QString user;
    QString modulePath;
};

HostSettings readHostSettings();

} // namespace varnel
