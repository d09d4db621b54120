#include "gnlibre/dtm_gnlibre.h"

#include "host/runtime/exception.h"

namespace varnel {

namespace {
TDtmGnLibre* gInstance = nullptr;
}

TDtmGnLibre::TDtmGnLibre(QObject* owner)
    : QObject(owner) {
    // Callers reach the module through the one instance; a second one would split its state.
    if (gInstance)
        throw Exception(QStringLiteral("DtmGnLibre ya existe"), ErrorKind::InvalidOperation);
    setObjectName(QStringLiteral("DtmGnLibre"));
    // The counters and flags work on the module's own connection and log fields.
    setLibraryConnection(&DBGnLibre);
    setFlagLogFields({&gSmCodigoEmpresa, &gStCodUsua, &gStCodProg, &gDtFecProc, &gInRmtLogP});
    setAttachDirectQueries([this](SDatabase& database) { attachDirectQueries(&database); });
    gInstance = this;
}

TDtmGnLibre::~TDtmGnLibre() {
    if (gInstance == this)
        gInstance = nullptr;
}

TDtmGnLibre* TDtmGnLibre::instance() {
    return gInstance;
}

} // namespace varnel
