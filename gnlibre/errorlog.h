#pragma once

#include "gnlibre/state.h"

#include "host/data/database.h"
#include "host/data/query.h"
#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

namespace varnel {

// The error log: the in-memory list CdsRptErrores and the table GN_DLOGE on the connection
// handed to the opening. Direct mode keeps one row per company, session, user, program and
// thread, each entry a line of its TXT_ERRO; cached mode buffers one row per entry and sends
// them 50 at a time and at AplicarLogCache.
// Errors: database failures of direct mode carry "Error GrabarLog: " in front; those of cached
// mode and of the in-memory list propagate unchanged.
class GnErrorLog : public virtual GnLibreState {
public:
    GnErrorLog();
    ~GnErrorLog() override;

    // Opens a new run in memory: cached mode off, no entry yet, the list empty. Codes, dates and
    // the connection of an earlier opening with parameters stay.
    void InicLog();
    // Opens the database log in direct mode on pDataBase. A user code set earlier is kept.
    // The program code (else the executable's name) is taken as the program master spells it,
    // or becomes empty when the master does not hold it. Throws Exception "Error al iniciar Log
    // de Errores: ..." when there is no program code at all; pStSqlQbe is not used.
    void InicLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                 SDatabase& pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                 const QString& pStSqlQbe, int32_t pInThreadID);
    // As InicLog with parameters, then cached mode on.
    void InicLogCache(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      SDatabase& pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                      const QString& pStSqlQbe, int32_t pInThreadID);

    // An entry "<b>code:</b>  message" (GrabarLog) or the message alone (GrabarLogQ2) in
    // GN_DLOGE. Needs an opening with parameters first.
    void GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2(const QString& pStMenErro);
    // The same entries, trimmed and cut to 1024 characters, in the in-memory list; no database.
    void GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2Cli(const QString& pStMenErro);

    // Sends the buffered rows; rows that fail stay pending for the next call, raising nothing.
    void AplicarLogCache();
    // Writes the message and a blank as one line to gTxArcErro. Throws Exception(Io) when the
    // file is not open for writing or the write fails.
    void GrabarTitulo(const QString& pStMenErro);
    // pDtHorFina becomes the current local date-time; pDtHorInic is not used.
    void CerrarLog(TDateTime pDtHorInic, TDateTime& pDtHorFina);

    // Builds the append and insert statements for the connection's driver name, as the openings
    // with parameters do; needs no connection.
    void buildLogStatements(const SDatabase& database);

    // Whether cached mode is on (the field itself is the module's own).
    bool cacheLogErrores() const { return gBoCacheLogErrores; }

    SQuery QryGnProgr;
    SQuery QryGnDlogeCount;
    SQuery QryUpdGnDloge; // the append statement, built by the openings with parameters
    SQuery QryGnDlogeIns; // the insert statement, likewise
    SQuery QryInsGnDlogeCache;

private:
    // One column of a log row: its name, the insert's parameter and the value written.
    struct RowValue {
        const char* column;
        const char* param;
        Variant value;
    };
    std::vector<RowValue> rowValues(const QString& text, bool writesId) const;

    static QString LimpiarMensaje(const QString& text);
    static QString codeText(const Variant& code);
    static QString codeEntry(const Variant& code, const QString& message);

    void openDatabaseLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                         SDatabase& pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                         int32_t pInThreadID);
    void takeProgramCode();
    void writeDatabaseEntry(const QString& entry, bool cutFirst);
    void writeCached(const QString& entry);
    void writeDirect(const QString& entry, bool cutFirst);
    void setRowCountMessages(bool on);
    void setKeyParams(SQuery& query);
    void writeMemoryEntry(const QString& entry);

    QPointer<SDatabase> m_logDatabase;
};

} // namespace varnel
