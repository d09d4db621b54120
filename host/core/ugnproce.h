#pragma once

#include "core_export.h"
#include "host_string.h"
#include "secret_text.h"

#include <QString>
#include <QStringList>

// The globals of the current login. They live in this shared library, so the host and every
// module it loads read and write the same values; they keep their own copies of what a module
// writes, so they stay readable after the module is unloaded.
namespace Ugnproce {

// The longest user code: the width of the suite's user columns (COD_USUA, ACT_USUA).
constexpr int kUserCodeLength = 8;

// Read by the processes.
VARNEL_CORE_EXPORT extern varnel::HostString gStCodiUsua; // user code
VARNEL_CORE_EXPORT extern varnel::HostString gStDriver;   // SQLITE, PG, MSSQL or ORA
VARNEL_CORE_EXPORT extern qint32 gInSessionID;            // login id; keys the error log
// Written by the process: its program code.
VARNEL_CORE_EXPORT extern varnel::HostString gStNombProg;

// Load parameters handed over by the host.
VARNEL_CORE_EXPORT extern varnel::HostString gStProtocolo;
VARNEL_CORE_EXPORT extern varnel::HostString gStAliasCnx;
VARNEL_CORE_EXPORT extern varnel::HostString gStParSrv;
VARNEL_CORE_EXPORT extern varnel::HostString gStParUsu;
VARNEL_CORE_EXPORT extern varnel::SecretText gStParPas; // never printed, logged or shown
VARNEL_CORE_EXPORT extern varnel::HostString gStParEmp;
VARNEL_CORE_EXPORT extern varnel::HostString gStParHpv;
VARNEL_CORE_EXPORT extern varnel::HostStringList gSlParams;

VARNEL_CORE_EXPORT extern varnel::HostString gStServerGUID;
VARNEL_CORE_EXPORT extern varnel::HostString gStServerName;
VARNEL_CORE_EXPORT extern varnel::HostString gStServerGUIDNet;
VARNEL_CORE_EXPORT extern varnel::HostString gStServerNameNet;
VARNEL_CORE_EXPORT extern varnel::HostString gStPublicKeyToken;
VARNEL_CORE_EXPORT extern varnel::HostString gStVersionCliente;
VARNEL_CORE_EXPORT extern varnel::HostString gStFechaCliente;

// Back to the state before any login (empty texts, session 0, empty list).
VARNEL_CORE_EXPORT void resetLoginGlobals();

} // namespace Ugnproce
