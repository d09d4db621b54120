#pragma once

#include "app_server.h"
#include "data_export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace varnel {

// Server classes by name, as a remote connection finds its server. "VNmDphdn.VNmDphdnDmr"
// (the in-process DataServer) is registered from the start. A factory is code of whoever
// registered it: a module unregisters its classes (unregisterModule) before it is unloaded.
class VARNEL_DATA_EXPORT ServerRegistry {
public:
    using Factory = std::function<std::unique_ptr<AppServer>()>;

    static ServerRegistry& instance();

    // Replaces one of that name. Throws Exception for a blank name or an empty factory.
    void registerClass(const QString& className, Factory factory, const QString& module = {});
    void unregisterClass(const QString& className);
    void unregisterModule(const QString& module); // every class the module registered
    bool contains(const QString& className) const;
    QStringList classNames() const;
    // Throws Exception(NotFound) "No está registrado el servidor de datos '<name>'".
    std::unique_ptr<AppServer> create(const QString& className) const;

private:
    ServerRegistry();
    struct Entry {
        QString className; // compares without letter case
        Factory factory;
        QString module;
    };
    std::vector<Entry> m_entries;
};

} // namespace varnel
