#pragma once

#include <QString>

namespace varnel {

// What opens one database connection. driver is SQLITE, PG, MSSQL or ORA; database is the
// SQLite file or the database name; server is "host[:port]" (blank for SQLite).
struct ConnectionSettings {
    QString driver;
    QString server;
    QString database;
    QString user;
    QString password; // never logged, shown or put on a command line
    // MSSQL: accept the server's certificate without verifying it (a test server's own).
    bool trustServerCertificate = false;
};

} // namespace varnel
