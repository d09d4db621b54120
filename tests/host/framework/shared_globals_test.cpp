#include "host/core/application.h"
#include "host/core/ugnproce.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The host and a module it loads must see one copy of the login globals and one application
// object; a module with its own copies would run on an empty login.
class SharedGlobals : public ::testing::Test {
protected:
    void SetUp() override {
        Ugnproce::resetLoginGlobals();
        m_handle = dlopen(VARNEL_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (m_handle)
            dlclose(m_handle);
        Ugnproce::resetLoginGlobals();
        varnel::application().setTag(0);
    }
    template <class F> F symbol(const char* name) {
        void* s = dlsym(m_handle, name);
        EXPECT_NE(s, nullptr) << name;
        return reinterpret_cast<F>(s);
    }
    void* m_handle = nullptr;
};

TEST_F(SharedGlobals, ModuleSeesWhatTheHostWrote) {
    Ugnproce::gStParUsu = QStringLiteral("ADMIN");
    Ugnproce::gStParPas = QStringLiteral("s3cr3t");
    Ugnproce::gInSessionID = 4711;
    Ugnproce::gSlParams = {QStringLiteral("a"), QStringLiteral("b")};
    varnel::application().setTag(3);

    auto read = symbol<const char* (*)()>("probeReadGlobals");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(QString::fromUtf8(read()), QStringLiteral("ADMIN|s3cr3t|4711|a,b|3"));
}

TEST_F(SharedGlobals, HostSeesWhatTheModuleWrote) {
    auto write = symbol<void (*)()>("probeWriteGlobals");
    auto address = symbol<const void* (*)()>("probeApplicationAddress");
    ASSERT_NE(write, nullptr);
    ASSERT_NE(address, nullptr);
    varnel::application().setTitle(QString());
    QString signalledTitle; // kept by the host as a listener receives it
    const auto connection =
        QObject::connect(&varnel::application(), &varnel::Application::titleChanged,
                         [&](const QString& title) { signalledTitle = title; });
    write();
    QObject::disconnect(connection);
    EXPECT_EQ(Ugnproce::gStNombProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(Ugnproce::gStParHpv, QStringLiteral("AND desde el módulo"));
    EXPECT_EQ(Ugnproce::gSlParams, (QStringList{"m1", "m2"}));
    EXPECT_EQ(varnel::application().tag(), 7);
    EXPECT_EQ(varnel::application().title(), QStringLiteral("Título del módulo"));
    EXPECT_EQ(address(), &varnel::application());

    // The module's constants are unmapped with it; what it wrote must still read.
    ASSERT_EQ(dlclose(m_handle), 0);
    m_handle = nullptr;
    EXPECT_EQ(Ugnproce::gStNombProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(Ugnproce::gStParHpv, QStringLiteral("AND desde el módulo"));
    EXPECT_EQ(Ugnproce::gSlParams, (QStringList{"m1", "m2"}));
    EXPECT_EQ(varnel::application().title(), QStringLiteral("Título del módulo"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Título del módulo"));
    EXPECT_EQ(signalledTitle, QStringLiteral("Título del módulo"));
}

} // namespace
