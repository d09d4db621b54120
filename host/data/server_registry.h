#pragma once

#include "app_server.h"
#include "data_export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace varnel {

// Server classes by name, as a remote connection finds its server. "VNmDphdn.VNmDphdnDmr"
// (the in-process DataServer) is registered from the start.
class VARNEL_DATA_EXPORT ServerRegistry {
public:
    using Factory = std::function<std::unique_ptr<AppServer>()>;

    static ServerRegistry& instance();

    void registerClass(const QString& className, Factory factory); // replaces one of that name
    bool contains(const QString& className) const;
    QStringList classNames() const;
    // Throws Exception(NotFound) "No está registrado el servidor de datos '<name>'".
    std::unique_ptr<AppServer> create(const QString& className) const;

private:
    ServerRegistry();
    std::vector<std::pair<QString, Factory>> m_entries; // names compare without letter case
};

} // namespace varnel
