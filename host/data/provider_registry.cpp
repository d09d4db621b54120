/*
 * Keeps the list of providers that can be found by name, each with the module that added it. A
 * definition is checked first, then copied text by text, and then takes the place of any provider
 * of the same name. Modules add their providers and take them out again by module name, while the
 * host's own entries carry an empty one.
 */
#include "provider_registry.h"

#include "host/runtime/text.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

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

void ProviderRegistry::add(const ProviderDef& def, const QString& module) {
    // The checks come before any change, so a refused definition leaves an earlier provider of
    // that name in place.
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
    // Copied member by member so that each text gets its own characters; a member added to
    // ProviderDef must be copied here too.
    ProviderDef copy;
    copy.name = ownedCopy(def.name.trimmed());
    copy.statement = ownedCopy(def.statement);
    copy.mainTable = ownedCopy(def.mainTable);
    copy.keyFields = ownedCopy(def.keyFields);
    copy.allowCommandText = def.allowCommandText;
    // The new entry goes to the end of names() and belongs to its new module, so removing the
    // module that published the earlier one does not take it away.
    remove(copy.name);
    m_entries.push_back({std::move(copy), ownedCopy(module)});
}

void ProviderRegistry::remove(const QString& name) {
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.def.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

void ProviderRegistry::removeModule(const QString& module) {
    // Host entries have an empty module name, so comparing with an empty one would remove them.
    if (module.isEmpty())
        return; // the host's own providers stay
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.module.compare(module, Qt::CaseInsensitive) == 0;
    });
}

std::optional<ProviderDef> ProviderRegistry::find(const QString& name) const {
    // Answers a copy, which stays usable after the entry is replaced or removed.
    for (const Entry& e : m_entries)
        if (e.def.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.def;
    return std::nullopt;
}

QStringList ProviderRegistry::names() const {
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.def.name;
    return out;
}

} // namespace varnel
