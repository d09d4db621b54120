#include "provider_registry.h"

#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <algorithm>

namespace varnel {

ProviderRegistry& ProviderRegistry::instance() {
    static ProviderRegistry registry;
    return registry;
}

ProviderRegistry::ProviderRegistry() {
    ProviderDef temporal;
    temporal.name = QStringLiteral("DtsPTemporal");
    add(temporal);
}

void ProviderRegistry::add(const ProviderDef& def) {
    if (def.name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Un proveedor necesita un nombre"));
    // These names go into statement text: only plain identifiers are taken.
    if (!def.mainTable.isEmpty() && !isSqlIdentifier(def.mainTable))
        throw Exception(QStringLiteral("Proveedor %1: '%2' no es un nombre de tabla válido")
                            .arg(def.name, def.mainTable));
    for (const QString& key : def.keyFields)
        if (!isSqlIdentifier(key))
            throw Exception(QStringLiteral("Proveedor %1: '%2' no es un nombre de campo válido")
                                .arg(def.name, key));
    remove(def.name);
    m_defs.push_back(def);
}

void ProviderRegistry::remove(const QString& name) {
    m_defs.erase(std::remove_if(m_defs.begin(), m_defs.end(),
                                [&](const ProviderDef& d) {
                                    return d.name.compare(name, Qt::CaseInsensitive) == 0;
                                }),
                 m_defs.end());
}

std::optional<ProviderDef> ProviderRegistry::find(const QString& name) const {
    for (const ProviderDef& d : m_defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

QStringList ProviderRegistry::names() const {
    QStringList out;
    for (const ProviderDef& d : m_defs)
        out << d.name;
    return out;
}

} // namespace varnel
