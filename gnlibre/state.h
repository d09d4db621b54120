#pragma once

#include "host/data/database.h"
#include "host/data/local_dataset.h"
#include "host/data/query.h"
#include "host/runtime/date_time.h"

#include <QFile>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

namespace varnel {

class GnErrorLog;

// What the general library keeps between calls: the log's fields, the in-memory error list and
// the library's own connection. Every area that needs it derives from this class virtually, so
// the data module holds exactly one copy and its fields read as the module's own
// (DtmGnLibre->gStCodUsua). The fields start false, zero or empty.
class GnLibreState {
public:
    GnLibreState();
    virtual ~GnLibreState();
    GnLibreState(const GnLibreState&) = delete;
    GnLibreState& operator=(const GnLibreState&) = delete;

    // ---- the log (callers may set them directly) ----
    int16_t gSmCodigoEmpresa = 0;
    // Written by GrabarTitulo; the caller opens it (setFileName, open for writing).
    QFile gTxArcErro;
    bool gBoIndErro = false; // an entry was written since the log was last opened
    QString gStCodUsua;
    QString gStCodProg;
    TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0; // log session number (RMT_LOGP)
    int32_t gInRmtThrd = 0; // thread number (RMT_THRD)
    bool gBoArchivoAbierto = false;

    // The in-memory error list: one text field TXT_ERRO of at most 1024 characters, rows in
    // the order written. Closed until the log is first opened.
    LocalDataset CdsRptErrores;

    // The library's own direct connection (driver "MSSQL" until run-time settings say
    // otherwise; no login prompt).
    SDatabase DBGnLibre;

    // The module's direct queries, each area's own; an opening of the log or of the flags
    // attaches every one of them to the caller's connection. A query destroyed first drops out.
    void registerDirectQuery(SQuery& query);
    void attachDirectQueries(SDatabase* database);

    // Opens the in-memory list when it is closed; it keeps its rows otherwise.
    void ensureErrorList();

private:
    friend class GnErrorLog;
    bool gBoCacheLogErrores = false; // cached mode of the database log

    std::vector<QPointer<SQuery>> m_directQueries;
};

} // namespace varnel
