/*
 * Names the library's own datasets, defines the error list's single field, and keeps the list of
 * direct queries so that all can be pointed at one connection together.
 */
#include "gnlibre/state.h"

namespace varnel {

GnLibreState::GnLibreState() {
    CdsRptErrores.setObjectName(QStringLiteral("CdsRptErrores"));
    CdsRptErrores.addField(QStringLiteral("TXT_ERRO"), FieldType::String, 1024);
    DBGnLibre.setObjectName(QStringLiteral("DBGnLibre"));
}

GnLibreState::~GnLibreState() = default;

void GnLibreState::registerDirectQuery(SQuery& query) {
    m_directQueries.emplace_back(&query);
}

void GnLibreState::attachDirectQueries(SDatabase* database) {
    // A destroyed query leaves a null pointer in the list; it is skipped, not removed.
    for (const QPointer<SQuery>& query : m_directQueries)
        if (query)
            query->setDatabase(database);
}

void GnLibreState::ensureErrorList() {
    if (!CdsRptErrores.active())
        CdsRptErrores.createDataSet();
}

} // namespace varnel
