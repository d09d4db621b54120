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

// Resets every login global first.
inline void loginToTestDatabase(const DbContext& ctx, int company = kDemoCompany) {
    Ugnproce::resetLoginGlobals();
    const ConnectionSettings& s = ctx.settings();
    Ugnproce::gStProtocolo = s.driver;
    Ugnproce::gStDriver = s.driver;
    Ugnproce::gStAliasCnx = s.database;
    Ugnproce::gStParSrv = s.server;
    Ugnproce::gStParUsu = s.user;
    Ugnproce::gStParPas = s.password;
    Ugnproce::gStParEmp = QString::number(company);
}

} // namespace varnel::test
