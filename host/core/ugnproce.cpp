/*
 * Defines the globals of the current login, one set for the whole process, and the function that
 * empties them. They are plain variables without a lock, so threads that share them need their own
 * ordering.
 */
#include "ugnproce.h"

namespace Ugnproce {

varnel::HostString gStCodiUsua;
varnel::HostString gStDriver;
qint32 gInSessionID = 0;
varnel::HostString gStNombProg;

varnel::HostString gStProtocolo;
varnel::HostString gStAliasCnx;
varnel::HostString gStParSrv;
varnel::HostString gStParUsu;
varnel::SecretText gStParPas;
varnel::HostString gStParEmp;
varnel::HostString gStParHpv;
varnel::HostStringList gSlParams;

varnel::HostString gStServerGUID;
varnel::HostString gStServerName;
varnel::HostString gStServerGUIDNet;
varnel::HostString gStServerNameNet;
varnel::HostString gStPublicKeyToken;
varnel::HostString gStVersionCliente;
varnel::HostString gStFechaCliente;

// Has to name each global defined above: one added there but left out here would carry its value
// over into the next login.
void resetLoginGlobals() {
    gStCodiUsua.clear();
    gStDriver.clear();
    gInSessionID = 0;
    gStNombProg.clear();
    gStProtocolo.clear();
    gStAliasCnx.clear();
    gStParSrv.clear();
    gStParUsu.clear();
    gStParPas.clear();
    gStParEmp.clear();
    gStParHpv.clear();
    gSlParams.clear();
    gStServerGUID.clear();
    gStServerName.clear();
    gStServerGUIDNet.clear();
    gStServerNameNet.clear();
    gStPublicKeyToken.clear();
    gStVersionCliente.clear();
    gStFechaCliente.clear();
}

} // namespace Ugnproce
