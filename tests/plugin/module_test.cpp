// The module as the host uses it: loaded with dlopen and reached only through its exports.
#include "plugin/exports.h"

#include "host/core/application.h"
#include "host/core/scripted_messages.h"
#include "host/core/ugnproce.h"
#include "host/data/provider_registry.h"
#include "host/framework/message_dialogs.h"
#include "host/runtime/bstr.h"
#include "resources/demo/demo_company.h"
#include "resources/schema_installer.h"
#include "tests/support/db_context.h"
#include "tests/support/demo_login.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace varnel::test {
namespace {

// The complete set of exported names. The test compares sets, so adding, renaming or dropping an
// export in the module needs the same change here.
const QSet<QString> kExports = {"VOpLoadDll",        "VOpLoadDllW",       "VOpUnLoadDll",
                                "getServerGuidNet",  "getServerNameNet",  "getServerPublicT",
                                "getServerGuidNetW", "getServerNameNetW", "getServerPublicTW",
                                "CambiarAltura",     "CambiarTamano",     "CambiarTamanoW"};

// Waits at most 30 seconds and ignores the exit status. A tool that can't be started gives an
// empty string, which makes the checks on its output fail rather than pass.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The host links the framework itself, so the framework outlives every module it loads.
TEST(ModuleFile, HostHoldsTheFramework) {
    EXPECT_FALSE(hasScreen());
}

TEST(ModuleFile, ExportsTheEntryPointsAndNothingElse) {
    const QString module = QStringLiteral(VARNEL_MODULE);
    EXPECT_TRUE(module.endsWith(QStringLiteral("/VAvAzeva.odvl")));
    QSet<QString> defined;
    // A line of nm's output ends with the symbol name, so the last field is taken:
    // "0000000000001139 T VOpLoadDll" gives "VOpLoadDll".
    for (const QString& line : run(QStringLiteral("nm"), {"-D", "--defined-only", module})
                                   .split(u'\n', Qt::SkipEmptyParts))
        defined.insert(line.section(u' ', -1));
    EXPECT_EQ(defined, kExports);
    EXPECT_TRUE(run(QStringLiteral("objdump"), {"-p", module})
                    .contains(QRegularExpression(QStringLiteral("SONAME\\s+VAvAzeva\\.odvl\\n"))));
}

// The module opened as the host opens it; closed again with the handle.
class ModuleHandle {
public:
    ~ModuleHandle() { close(); }
    void open() {
        // RTLD_NOW resolves the module's functions at once, so a missing one fails here and not at
        // a later call. RTLD_LOCAL keeps its symbols out of the global scope, which is why the
        // tests go through dlsym. When open() runs in SetUp, a failed assertion also keeps the
        // test body from running.
        m_handle = dlopen(VARNEL_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
    }
    // May be called repeatedly: the handle is cleared after dlclose, so a close in a test, the one
    // in TearDown and the one in the destructor release it once.
    void close() {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }
    // dlsym knows nothing of types, so F has to match the export's real signature. The pointer
    // returned is usable only while the module stays open.
    template <class F> F symbol(const char* name) const {
        void* s = m_handle ? dlsym(m_handle, name) : nullptr;
        EXPECT_NE(s, nullptr) << name;
        return reinterpret_cast<F>(s);
    }

private:
    void* m_handle = nullptr;
};

class Module : public ::testing::Test {
protected:
    void SetUp() override { module.open(); }
    void TearDown() override {
        module.close();
        Ugnproce::resetLoginGlobals();
        application().setTag(0);
    }
    template <class F> F symbol(const char* name) { return module.symbol<F>(name); }
    ModuleHandle module;
};

TEST_F(Module, ServerIdentifiersNeedNoLoad) {
    struct Case {
        const char* name;
        const char* wideName;
        QString text;
    };
    const Case cases[] = {
        {"getServerGuidNet", "getServerGuidNetW",
         QStringLiteral("{1E2D49C8-3AB6-46A8-A5FF-32140787BA01}")},
        {"getServerNameNet", "getServerNameNetW", QStringLiteral("VNmDphdnBD.VNmDphdn")},
        {"getServerPublicT", "getServerPublicTW", QString()},
    };
    // Each identifier is read through both exports. The wide one returns a pointer and also writes
    // it to its argument; the other fills a BSTR that the caller owns. Both must give the same
    // text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wide = symbol<GetServerTextWFn>(c.wideName);
        const char16_t* first = nullptr;
        const char16_t* second = nullptr;
        const char16_t* answered = wide(&first);
        EXPECT_EQ(answered, first);
        EXPECT_EQ(wide(&second), first); // one constant, the same address every call
        EXPECT_EQ(second, first);
        const QString text = QString::fromUtf16(first);
        // The row without an expected text is checked by shape alone: exactly 16 lower-case
        // hexadecimal digits.
        if (c.text.isEmpty())
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(text).hasMatch())
                << text.toStdString();
        else
            EXPECT_EQ(text, c.text);

        auto bstr = symbol<GetServerTextFn>(c.name);
        BSTR value = SysAllocString(u"previa");
        bstr(&value); // the previous string is released
        EXPECT_EQ(QString::fromUtf16(value, SysStringLen(value)), text);
        // A null BSTR is a permitted start as well. The reads above and below take the length from
        // SysStringLen, and both results are freed by the caller at the end.
        BSTR empty = nullptr;
        bstr(&empty);
        EXPECT_EQ(QString::fromUtf16(empty, SysStringLen(empty)), text);
        SysFreeString(value);
        SysFreeString(empty);
    }
}

// The module is open but VOpLoadDll was not called, so there is no form to resize or destroy. The
// three calls must return without a message and without creating a component.
TEST_F(Module, WithoutALoadUnloadAndResizeDoNothing) {
    ScopedScriptedMessages messages;
    symbol<VOpUnLoadDllFn>("VOpUnLoadDll")();
    symbol<CambiarTamanoFn>("CambiarTamano")(300, 200);
    symbol<CambiarAlturaFn>("CambiarAltura")(100);
    EXPECT_TRUE(messages->shown().isEmpty());
    EXPECT_TRUE(application().components().isEmpty());
}

class LoadedModule : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Returning early from the base SetUp does not stop this one, so its outcome is checked
        // before the database is used. TearDown still runs in that case, and close() accepts a
        // module that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        installDemoSchool(ctx());
        // The reset comes before the two assignments so that it cannot undo them.
        Ugnproce::resetLoginGlobals();
        Ugnproce::gStDriver = ctx().driver();
        Ugnproce::gStCodiUsua = QStringLiteral("ADMIN");
        open();
    }
    void TearDown() override {
        close();
        Ugnproce::resetLoginGlobals();
        application().setTag(0);
        DbTest::TearDown();
    }
    void open() { module.open(); }
    void close() { module.close(); }
    template <class F> F symbol(const char* name) { return module.symbol<F>(name); }
    uint32_t loadW(int32_t reserved, const QString& company, const QString& hostParams,
                   const QString& versionDate) {
        const ConnectionSettings& s = ctx().settings();
        // utf16() points into the string's own buffer. That is enough here because the settings
        // and the arguments live until the call has returned; a temporary QString made inside this
        // function would need to be kept alive.
        const auto u = [](const QString& t) {
            return reinterpret_cast<const char16_t*>(t.utf16());
        };
        return symbol<VOpLoadDllWFn>("VOpLoadDllW")(reserved, u(s.driver), u(s.database),
                                                    u(s.server), u(s.user), u(s.password),
                                                    u(company), u(hostParams), u(versionDate));
    }
    // Makes the same load through the BSTR export, with a fixed version text: "8.0;2024-06-01"
    // should end up as version 8.0 and date 2024-06-01. The order of the texts in the list is the
    // order of the export's arguments.
    uint32_t loadBstr(const QString& company, const QString& hostParams) {
        const ConnectionSettings& s = ctx().settings();
        QList<BSTR> texts;
        for (const QString& t : {s.driver, s.database, s.server, s.user, s.password, company,
                                 hostParams, QStringLiteral("8.0;2024-06-01")})
            texts.append(
                SysAllocStringLen(reinterpret_cast<const OLECHAR*>(t.utf16()), uint32_t(t.size())));
        const uint32_t handle = symbol<VOpLoadDllFn>("VOpLoadDll")(
            0, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]);
        for (BSTR b : texts) // the caller keeps its strings
            SysFreeString(b);
        return handle;
    }
    void unload() { symbol<VOpUnLoadDllFn>("VOpUnLoadDll")(); }
    // Keeps the order in which the application lists its components, which the tests use to check
    // the order of creation.
    static QStringList componentNames() {
        QStringList names;
        for (QObject* c : application().components())
            names << c->objectName();
        return names;
    }

    ModuleHandle module;
};

TEST_P(LoadedModule, LoadSetsTheLoginAndBuildsTheForm) {
    Ugnproce::gSlParams = {QStringLiteral("antes")};
    // A nonzero reserved value does not prevent the load. The quoted part loses its outer blanks
    // but keeps the two inner ones, giving "and  tres", and the version text is split at the
    // semicolon.
    const uint32_t handle =
        loadW(-5, QString::number(kDemoCompany), QStringLiteral("uno dos \"  and  tres \""),
              QStringLiteral("7.1.3;2024-05-31"));
    ASSERT_NE(handle, 0u);
    // The load returns the form's window id as a 32-bit number. QWidget::find turns it back into
    // the widget, and gives null once the form is gone, which is used again after the unload.
    QWidget* form = QWidget::find(WId(handle));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmDphdn"));
    EXPECT_EQ(componentNames(),
              (QStringList{"DtmNmDphdn", "DtmGnLibre", "FrmNmDphdn"})); // in creation order

    using namespace Ugnproce;
    EXPECT_EQ(gStProtocolo, ctx().settings().driver);
    EXPECT_EQ(gStAliasCnx, ctx().settings().database);
    EXPECT_EQ(gStParEmp, QString::number(kDemoCompany));
    EXPECT_EQ(gSlParams, (QStringList{"uno", "dos", "and  tres"}));
    EXPECT_EQ(gStParHpv, QStringLiteral("and  tres"));
    EXPECT_EQ(gStVersionCliente, QStringLiteral("7.1.3"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("2024-05-31"));
    EXPECT_EQ(gStServerGUID, QStringLiteral("{8669554C-17AD-4531-9E4C-0B6D338FAFF7}"));
    EXPECT_EQ(gStServerName, QStringLiteral("VNmDphdn.VNmDphdnDmr"));
    EXPECT_EQ(gStServerGUIDNet, QStringLiteral("{1E2D49C8-3AB6-46A8-A5FF-32140787BA01}"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("VNmDphdnBD.VNmDphdn"));
    EXPECT_EQ(gStPublicKeyToken.size(), 16);
    EXPECT_EQ(gStNombProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(application().tag(), kDemoCompany);

    // Resizing.
    ScopedScriptedMessages messages;
    symbol<CambiarTamanoFn>("CambiarTamano")(640, 420);
    EXPECT_EQ(form->size(), QSize(640, 420));
    symbol<CambiarAlturaFn>("CambiarAltura")(300);
    EXPECT_EQ(form->size(), QSize(640, 300));
    // The wide export takes the sizes as text. "-20" is accepted as a number and the height
    // becomes 0.
    symbol<CambiarTamanoWFn>("CambiarTamanoW")(QStringLiteral("700"), QStringLiteral("-20"));
    EXPECT_EQ(form->size(), QSize(700, 0));
    // The width 800 is valid by itself, yet the form stays at 700 by 0: one unreadable size holds
    // back both, and the error names the offending text.
    symbol<CambiarTamanoWFn>("CambiarTamanoW")(QStringLiteral("800"), QStringLiteral("4x0"));
    EXPECT_EQ(form->size(), QSize(700, 0)); // no size changes
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(messages->shown()[0].text.contains(QStringLiteral("4x0")))
        << messages->shown()[0].text.toStdString();

    // The unload destroys the form, then the library's module, then the process module, and
    // takes back what they registered.
    QStringList destroyed;
    // Connected before the unload, since afterwards there is nothing left to connect to. The name
    // is copied into the lambda because the signal arrives while the component is being destroyed.
    for (QObject* c : application().components())
        QObject::connect(c, &QObject::destroyed,
                         [&destroyed, name = c->objectName()] { destroyed << name; });
    unload();
    EXPECT_EQ(destroyed, (QStringList{"FrmNmDphdn", "DtmGnLibre", "DtmNmDphdn"}));
    EXPECT_TRUE(application().components().isEmpty());
    EXPECT_FALSE(ProviderRegistry::instance().find(QStringLiteral("DtsPNmDhodo")).has_value());
    EXPECT_EQ(QWidget::find(WId(handle)), nullptr);

    // What the module wrote outlives it.
    close();
    // The data of a QStringLiteral lies in the image of the library that contains it. A global
    // that still shared such data could point to unmapped memory after dlclose, so these reads
    // come after the close on purpose.
    EXPECT_EQ(Ugnproce::gStServerNameNet, QStringLiteral("VNmDphdnBD.VNmDphdn"));
    EXPECT_EQ(Ugnproce::gStVersionCliente, QStringLiteral("7.1.3"));
}

// Runs a full load and unload, closes the library and opens it again, so the second load must not
// depend on anything the first left behind. Its version "1;2" differs from the later
// "8.0;2024-06-01", which shows that the second load wrote its own values.
TEST_P(LoadedModule, AgainAfterAnUnloadAndThroughBstrs) {
    ASSERT_NE(loadW(0, QString::number(kDemoCompany), QString(), QStringLiteral("1;2")), 0u);
    unload();
    close();
    open();
    Ugnproce::gSlParams = {QStringLiteral("antes")};
    const uint32_t handle = loadBstr(QString::number(kDemoCompany), QStringLiteral("   "));
    ASSERT_NE(handle, 0u);
    EXPECT_NE(QWidget::find(WId(handle)), nullptr);
    // A blank parameter string is kept as it is, and the list is not replaced.
    EXPECT_EQ(Ugnproce::gStParHpv, QStringLiteral("   "));
    EXPECT_EQ(Ugnproce::gSlParams, QStringList{QStringLiteral("antes")});
    EXPECT_EQ(Ugnproce::gStVersionCliente, QStringLiteral("8.0"));
    EXPECT_EQ(Ugnproce::gStFechaCliente, QStringLiteral("2024-06-01"));
    unload();
}

TEST_P(LoadedModule, FailedLoadKeepsWhatExistsForTheUnload) {
    ScopedScriptedMessages messages;
    // Company 99 makes the load fail late: the handle is 0 and one error is shown, but both data
    // modules already exist and only the form is missing. The host therefore has to call the
    // unload after a failed load too.
    EXPECT_EQ(loadW(0, QStringLiteral("99"), QString(), QStringLiteral("1;2")), 0u);
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(componentNames(), (QStringList{"DtmNmDphdn", "DtmGnLibre"}));
    unload();
    EXPECT_TRUE(application().components().isEmpty());
}

VARNEL_INSTANTIATE_DB_TEST(LoadedModule);

} // namespace
} // namespace varnel::test
