/*
 * Loads a probe module, lets it register a provider and a server class, unloads it and checks what
 * the process-wide registries still hold. Texts must outlive the module, while a factory is the
 * module's own code and has to be unregistered before dlclose. The registries are shared by all
 * tests in the process, so each test takes out what the probe added.
 */
#include "host/data/provider_registry.h"
#include "host/data/server_registry.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace varnel;

namespace {

// An ASSERT cannot be used in a function that returns a value, so a failed load is reported here
// and the caller has to stop on the null handle.
void* loadProbe() {
    void* handle = dlopen(VARNEL_REGISTRY_PROBE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle;
}

template <class F> F symbol(void* handle, const char* name) {
    void* s = dlsym(handle, name);
    EXPECT_NE(s, nullptr) << name;
    return reinterpret_cast<F>(s);
}

} // namespace

// Regression: the registries kept the module's own texts, which were gone once it was unloaded.
TEST(Registries, KeepTheirOwnCopyOfAModulesTexts) {
    void* handle = loadProbe();
    ASSERT_NE(handle, nullptr);
    symbol<void (*)()>(handle, "probeRegister")();
    // The factory is the module's code: it goes before the module does.
    ServerRegistry::instance().unregisterClass(QStringLiteral("probe.server"));
    ASSERT_EQ(dlclose(handle), 0);

    // The lookup uses another letter case than the registration, and the result must still show
    // the registered spelling.
    const auto def = ProviderRegistry::instance().find(QStringLiteral("dtspprobe"));
    ASSERT_TRUE(def.has_value());
    EXPECT_EQ(def->name, QStringLiteral("DtsPProbe"));
    EXPECT_EQ(def->statement, QStringLiteral("select * from gn_paise where cod_pais = :pcodpais"));
    EXPECT_EQ(def->mainTable, QStringLiteral("GN_PAISE"));
    EXPECT_EQ(def->keyFields, QStringList{QStringLiteral("COD_PAIS")});
    // The next test registers the same name, so the entry must not stay behind.
    ProviderRegistry::instance().remove(QStringLiteral("DtsPProbe"));
}

TEST(Registries, AModuleRemovesEverythingItAdded) {
    void* handle = loadProbe();
    ASSERT_NE(handle, nullptr);
    symbol<void (*)()>(handle, "probeRegister")();
    EXPECT_TRUE(ServerRegistry::instance().contains(QStringLiteral("Probe.Server")));
    EXPECT_NE(ServerRegistry::instance().create(QStringLiteral("Probe.Server")), nullptr);
    symbol<void (*)()>(handle, "probeUnregister")();
    ASSERT_EQ(dlclose(handle), 0);

    EXPECT_FALSE(ProviderRegistry::instance().find(QStringLiteral("DtsPProbe")).has_value());
    EXPECT_FALSE(ServerRegistry::instance().contains(QStringLiteral("Probe.Server")));
    // The host's own entries stay.
    EXPECT_TRUE(ProviderRegistry::instance().find(QStringLiteral("DtsPTemporal")).has_value());
    EXPECT_TRUE(ServerRegistry::instance().contains(QStringLiteral("VNmDphdn.VNmDphdnDmr")));
}

TEST(Registries, AServerClassNeedsANameAndAFactory) {
    // The factory is valid here, so the blank name alone must cause the exception; the next check
    // reverses this with a good name and an empty factory.
    EXPECT_THROW(ServerRegistry::instance().registerClass(
                     QStringLiteral(" "), [] { return std::unique_ptr<AppServer>(); }),
                 Exception);
    EXPECT_THROW(ServerRegistry::instance().registerClass(QStringLiteral("X.Y"), {}), Exception);
}
