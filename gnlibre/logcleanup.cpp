/*
 * Deletes the error log and the process register rows of one session by sending SQL through a
 * remote connection. Both public methods go through send, which packs a statement with its four
 * values and turns a reported failure into an exception. The error log takes two statements,
 * detail rows before the header row, and a failure in the first keeps the second from being sent.
 */
#include "gnlibre/logcleanup.h"

#include "host/runtime/exception.h"
#include "host/runtime/text.h"
#include "host/runtime/variant.h"

#include <vector>

namespace varnel {

namespace {

// RTRIM and UPPER on both sides let a code padded with blanks match a shorter one: a stored 'ADM01
// ' is found with 'adm01'.
const char* const kDeleteDetail =
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)  "
    "  AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ";
const char* const kDeleteHeader =
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)  "
    "  AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ";
const char* const kDeleteRegister =
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
    ":PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER "
    "(COD_PROG) = UPPER (:PST_COD_PROG)) ";

void send(RemoteConnection& connection, const char* statement, int16_t company, int32_t session,
          const QString& user, const QString& program, const char* failure) {
    // The values follow the order of the placeholders in all three statements: company, session or
    // process number, user, program. A new statement must keep that order.
    Variant data(std::vector<Variant>{Variant(QString::fromLatin1(statement)), Variant(company),
                                      Variant(session), Variant(user), Variant(program)});
    Variant ownerData;
    QString errorText;
    // Only a result of 1 is treated as failure; the service's text is then added to the prefix
    // that tells which delete failed.
    if (connection.EjecutarSql(data, ownerData, errorText) == 1)
        throw Exception(QString::fromUtf8(failure) + errorText);
}

} // namespace

void GnLogCleanup::LimpiarLogErrores(RemoteConnection& pDcomCnction, int16_t pSmCodEmpr,
                                     int32_t pInSessionID, const QString& pStCodUsua,
                                     const QString& pStCodProg) {
    // trim also removes leading blanks, which the RTRIM in the statements would leave.
    const QString user = upperCase(trim(pStCodUsua));
    const QString program = upperCase(trim(pStCodProg));
    send(pDcomCnction, kDeleteDetail, pSmCodEmpr, pInSessionID, user, program,
         "Error al Borrar el Detalle del Log de Errores: ");
    send(pDcomCnction, kDeleteHeader, pSmCodEmpr, pInSessionID, user, program,
         "Error al Borrar el Log de Errores: ");
}

void GnLogCleanup::LimpiarRegistroProc(RemoteConnection& pDcomCnction, int16_t pSmCodEmpr,
                                       int32_t pInSessionID, const QString& pStCodUsua,
                                       const QString& pStCodProg) {
    // User and program go out as received: this statement ignores case but strips no blanks,
    // unlike the log deletes.
    send(pDcomCnction, kDeleteRegister, pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg,
         "Error al Borrar el Registro del Proceso: ");
}

} // namespace varnel
