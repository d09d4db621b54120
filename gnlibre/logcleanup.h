#pragma once

#include "host/data/remote_connection.h"

#include <QString>

#include <cstdint>

namespace varnel {

// Deletes what an earlier run of the same session left behind, each statement sent by itself
// to the remote server's EjecutarSql (what a statement deleted stays deleted when a later one
// fails). Throws Exception with the server's message after the texts below; nothing is retried.
class GnLogCleanup {
public:
    // The session's GN_DLOGE rows, then its GN_LOGPR rows, every thread's; user and program
    // compared trimmed and upper-cased. "Error al Borrar el Detalle del Log de Errores: " (the
    // header rows are then left alone) or "Error al Borrar el Log de Errores: ".
    static void LimpiarLogErrores(RemoteConnection& pDcomCnction, int16_t pSmCodEmpr,
                                  int32_t pInSessionID, const QString& pStCodUsua,
                                  const QString& pStCodProg);
    // The session's GN_RGPRO rows. "Error al Borrar el Registro del Proceso: ".
    static void LimpiarRegistroProc(RemoteConnection& pDcomCnction, int16_t pSmCodEmpr,
                                    int32_t pInSessionID, const QString& pStCodUsua,
                                    const QString& pStCodProg);
};

} // namespace varnel
