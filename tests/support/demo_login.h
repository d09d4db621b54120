#pragma once

// The demo school on a test's database, and the login globals pointing at it as the host hands
// them over. Header only: the includer links the core and the resources.

#include "host/core/ugnproce.h"
#include "resources/demo/demo_company.h"
#include "resources/schema_installer.h"
#include "tests/support/db_context.h"

namespace varnel::test {

inline void installDemoSchool(const DbContext& ctx, int year = 2024) {
    QSqlDatabase db = ctx.db();
    installSchema(db, ctx.driver());
    createDemoCompany(db, ctx.driver(), year);
}

// The login globals as the host sets them for a company of that database; every other login
// global reset first.
inline void loginWith(const ConnectionSettings& s, int company) {
    Ugnproce::resetLoginGlobals();
    Ugnproce::gStProtocolo = s.driver;
    Ugnproce::gStDriver = s.driver;
    Ugnproce::gStAliasCnx = s.database;
    Ugnproce::gStParSrv = s.server;
    Ugnproce::gStParUsu = s.user;
    Ugnproce::gStParPas = s.password;
    Ugnproce::gStParEmp = QString::number(company);
}

inline void loginToTestDatabase(const DbContext& ctx, int company = kDemoCompany) {
    loginWith(ctx.settings(), company);
}

} // namespace varnel::test
