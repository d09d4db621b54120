// A module loaded by the registry test with dlopen, as the host loads a process module: it
// publishes a provider and a server class from its own string constants and code.
#include "host/data/data_server.h"
#include "host/data/provider_registry.h"
#include "host/data/server_registry.h"

#include <memory>

namespace {
const QString kModule = QStringLiteral("RegistryProbe");
}

extern "C" Q_DECL_EXPORT void probeRegister() {
    varnel::ProviderDef def;
    def.name = QStringLiteral("DtsPProbe");
    def.statement = QStringLiteral("select * from gn_paise where cod_pais = :pcodpais");
    def.mainTable = QStringLiteral("GN_PAISE");
    def.keyFields = {QStringLiteral("COD_PAIS")};
    varnel::ProviderRegistry::instance().add(def, kModule);
    varnel::ServerRegistry::instance().registerClass(
        QStringLiteral("Probe.Server"), [] { return std::make_unique<varnel::DataServer>(); },
        kModule);
}

extern "C" Q_DECL_EXPORT void probeUnregister() {
    varnel::ProviderRegistry::instance().removeModule(kModule);
    varnel::ServerRegistry::instance().unregisterModule(kModule);
}
