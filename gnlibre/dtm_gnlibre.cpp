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
