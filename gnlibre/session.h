#pragma once

#include "gnlibre/state.h"

#include "host/data/client_dataset.h"
#include "host/data/database.h"
#include "host/data/remote_connection.h"
#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace varnel {

class Dataset;

// The library's own connection DBGnLibre and what the installation answers: the server's date
// pattern and SQL Server version from the texts settings file, the names of the political
// divisions through the remote data service.
//
// The texts settings file is <root>/Version/Textos.ini, each part found without regard to
// letter case. The root is the environment variable VARNEL_TEXTS_ROOT, else the key
// "texts/root" of the user's settings (QSettings "Varnel"/"varnel"), else /etc/varnel.
// Sections and keys are read without regard to letter case, as the suite's files are written.
class GnSession : public virtual GnLibreState {
public:
    GnSession();
    ~GnSession() override;

    // Runs on every new session of DBGnLibre, before any other statement: the dialect's
    // day-month-year statements for MSSQL and ORA (the driver name upper-cased), none for any
    // other name. A refused statement propagates to whoever opened the connection.
    void DBGnLibreAfterConnect(SDatabase& Sender);

    // pDTFecha written in the pattern of [FormatoFechaServidor] Formato, its letter case kept.
    // Throws Exception "No se ha configurado un formato para fecha de servidor" when there is
    // none (or no file).
    QString FechaServidor(TDateTime pDTFecha);
    // [VERSION] MSSQL as a number, its low 16 bits; 65 when the file, the key or a number is
    // missing. Never throws.
    int16_t VersionMSSQL();

    // Names of a country, department, municipality and locality ("NO EXISTE" when there is no
    // such division; NomLoca empty for a null or 0 locality). The four lists are read once
    // through DtsPTemporal and then serve every later call until they are closed. Errors of
    // the remote service propagate.
    void LocalQuerys(RemoteConnection& DComConnection, const Variant& Pais, const Variant& Dpto,
                     const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                     QString& NomMpio, QString& NomLoca);
    // Asks the server's DiviPol for the names of the codes (a null sent as 0) and writes them,
    // as text, into the named fields of the dataset, which must be in edit or insert state.
    // Throws Exception with the server's message on a non-zero status, and the dataset's
    // NotFound for a field it lacks (fields set before keep their values).
    void DiviPol(RemoteConnection& DComConnection, Dataset& pDataSet,
                 const std::vector<Variant>& pCodigos, const QStringList& pCampos);

    // A new login id (the session number that keys the error log): a random number from 1 to
    // 2^31 - 2 that no row of the log tables (GN_DLOGE, GN_LOGPR, GN_DLOGF) of any company
    // holds. Unlike the process id it does not repeat across hosts and containers, and taking
    // it writes nothing. pDraw stands in for the random source (tests). Throws DatabaseError
    // with the database's text.
    static int32_t GenerarSesion(SDatabase& pDataBase, const std::function<int32_t()>& pDraw = {});

    // The file FechaServidor and VersionMSSQL read, or an empty text when there is none.
    static QString textsFilePath();

    SClientDataSet QryPais;
    SClientDataSet QryDpto;
    SClientDataSet QryMpio;
    SClientDataSet QryLoca;
};

} // namespace varnel
