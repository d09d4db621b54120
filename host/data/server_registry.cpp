#include "server_registry.h"

#include "data_server.h"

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

void ServerRegistry::registerClass(const QString& className, Factory factory) {
    for (auto& entry : m_entries) {
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(factory);
            return;
        }
    }
    m_entries.emplace_back(className, std::move(factory));
}

bool ServerRegistry::contains(const QString& className) const {
    for (const auto& entry : m_entries)
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ServerRegistry::classNames() const {
    QStringList out;
    for (const auto& entry : m_entries)
        out << entry.first;
    return out;
}

std::unique_ptr<AppServer> ServerRegistry::create(const QString& className) const {
    for (const auto& entry : m_entries)
        if (entry.first.compare(className, Qt::CaseInsensitive) == 0)
            return entry.second();
    throw Exception(QStringLiteral("No está registrado el servidor de datos '%1'").arg(className),
                    ErrorKind::NotFound);
}

} // namespace varnel
