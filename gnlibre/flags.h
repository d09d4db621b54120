#pragma once

#include "gnlibre/keysequence.h"

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace varnel {

class SDatabase;
class SQuery;

// The error log's fields that a flag row carries and InicBanderas completes. The module points
// them at its own log state; until then the flags keep a set of their own.
struct GnFlagLogFields {
    int16_t* gSmCodigoEmpresa = nullptr;
    QString* gStCodUsua = nullptr;
    QString* gStCodProg = nullptr;
    TDateTime* gDtFecProc = nullptr;
    int32_t* gInRmtLogP = nullptr;
};

// Process flags (a line of the flags file and a GN_DLOGF row each) and free names for output
// files. A file is "in use" while any process the user may see, this one included, has it open,
// or while an open-file-description lock covers it (the suite's writers take one as they write).
class GnFlags : public GnKeySequence {
public:
    GnFlags();
    virtual ~GnFlags();

    // Opens the flags file for appending, creating missing folders; where the folder or the
    // file cannot be made it goes on, and GenerarBandera raises the I/O error. Moves the
    // module's direct queries to pDataBase, makes the flag query on the library's connection
    // (Exception(InvalidOperation) without one), and completes the log fields: an empty program
    // code becomes the host program's file name without ".exe", an empty user pStCodUsua.
    void InicBanderas(const QString& pStArchivoBanderas, SDatabase& pDataBase,
                      const QString& pStCodUsua, TDateTime pDtFecProc);
    // Appends the line, then inserts the GN_DLOGF row numbered by GenerarRMT. Throws
    // Exception(Io) when the file is not open or the write fails (no row is written then);
    // errors of the numbering and of the insert propagate, the line staying written.
    void GenerarBandera(const QString& pStMenBand);
    // Closes the flags file when open (Exception(Io) when its last lines cannot be written) and
    // releases the flag query. The times are not used.
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);

    // folder/name_NNN.ext (NNN at least three digits, from 1): the first that does not exist,
    // or with pBoUseExist the first that exists and is not in use. Throws Exception(Io) naming
    // the file when every number up to 32767 is taken.
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);
    // pStFileName + NN drawn from 000..099 + "." + pStFileExt, in pStArchivoError: a name that
    // does not exist or an existing one not in use. Each of the 100 names is tried at most once,
    // in random order; throws Exception(Io) naming the prefix when all are held.
    static void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                        QString& pStArchivoError);
    // The reserving forms of the two above: the name is taken by creating the file, empty and
    // exclusively (O_EXCL, mode 0666 less the umask), so no other caller, in this or any other
    // process, is handed it too; an existing file is never reused. The file is the caller's
    // to fill, replace (AtomicFile) or remove. Throw Exception(Io) naming the file when it
    // cannot be created, or when every name is taken.
    static QString ReservarSecuenciaArchivo(const QString& pStFileName);
    static void ReservarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                         QString& pStArchivoError);
    // The file exists and is in use (above), or cannot be opened for reading and writing.
    static bool ArchivoenUso(const QString& pStFileName);

    QFile gTxArcBand;
    bool gBoBanderasAbierto = false;
    std::unique_ptr<SQuery> gQrTemporalB;
    std::vector<Variant> gDataIB;

    // The seam to the error log: its fields, and how the module's direct queries are moved to
    // another connection (nothing to move until it is set).
    const GnFlagLogFields& flagLogFields() const { return m_log; }
    void setFlagLogFields(const GnFlagLogFields& fields);
    void setAttachDirectQueries(std::function<void(SDatabase&)> attach);

private:
    struct OwnLog {
        int16_t company = 0;
        QString user;
        QString program;
        TDateTime processDate = 0;
        int32_t session = 0;
    };
    OwnLog m_ownLog;
    GnFlagLogFields m_log;
    std::function<void(SDatabase&)> m_attachDirectQueries;
    QString m_openError;
};

} // namespace varnel
