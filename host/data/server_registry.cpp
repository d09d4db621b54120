/*
 * Keeps the list of server classes that can be created by name, one entry per name regardless of
 * letter case. Registering replaces an entry of the same name, create runs the factory of the
 * match, and a module's entries can be removed together. The in-process DataServer is entered when
 * the registry is first used.
 */
#include "server_registry.h"

#include "data_server.h"
#include "host/runtime/text.h"

#include "host/runtime/exception.h"

namespace varnel {

ServerRegistry& ServerRegistry::instance() {
    static ServerRegistry registry;
    return registry;
}

ServerRegistry::ServerRegistry() {
    registerClass(QString::fromLatin1(DataServer::kClassName),
                  [] { return std::make_unique<DataServer>(); });
}

void ServerRegistry::registerClass(const QString& className, Factory factory,
                                   const QString& module) {
    if (className.trimmed().isEmpty() || !factory)
        throw Exception(QStringLiteral("Un servidor de datos necesita nombre y fábrica"));
    // Removing first keeps names unique; a replaced class moves to the end of the list and of
    // classNames.
    unregisterClass(className);
    m_entries.push_back({ownedCopy(className.trimmed()), std::move(factory), ownedCopy(module)});
}

void ServerRegistry::unregisterClass(const QString& className) {
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.className.compare(className.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

void ServerRegistry::unregisterModule(const QString& module) {
    if (module.isEmpty())
        return; // the host's own classes stay
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.module.compare(module, Qt::CaseInsensitive) == 0;
    });
}

bool ServerRegistry::contains(const QString& className) const {
    for (const auto& entry : m_entries)
        if (entry.className.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ServerRegistry::classNames() const {
    QStringList out;
    for (const auto& entry : m_entries)
        out << entry.className;
    return out;
}

// Runs the factory at each call and keeps no hold on the server: the caller owns it. An unknown
// name throws instead of answering null.
std::unique_ptr<AppServer> ServerRegistry::create(const QString& className) const {
    for (const auto& entry : m_entries)
        if (entry.className.compare(className, Qt::CaseInsensitive) == 0)
            return entry.factory();
    throw Exception(QStringLiteral("No está registrado el servidor de datos '%1'").arg(className),
                    ErrorKind::NotFound);
}

} // namespace varnel
