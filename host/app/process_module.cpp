/*
 * Opens a process module at run time, checks its exported functions and calls three of them, for
 * load, unload and resize. A constructed object holds an open library with those three pointers
 * resolved. load() turns the handle the module answers back into a QWidget, and m_loaded decides
 * whether unload() and resize() reach the module at all. The destructor closes the library last,
 * since the module's objects need its code until they are gone.
 */
#include "process_module.h"

#include "host/runtime/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <dlfcn.h>

namespace varnel {

namespace {

// Every process module exports exactly these.
const char* const kEntryPoints[] = {
    "VOpLoadDll",        "VOpLoadDllW",      "VOpUnLoadDll",      "getServerGuidNet",
    "getServerNameNet",  "getServerPublicT", "getServerGuidNetW", "getServerNameNetW",
    "getServerPublicTW", "CambiarAltura",    "CambiarTamano",     "CambiarTamanoW",
};

QString dlError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("error desconocido");
}

} // namespace

ProcessModule::ProcessModule(const QString& path)
    : m_path(path) {
    // Clears any older error text, so that dlError() below tells of this dlopen.
    dlerror();
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw Exception(
            QStringLiteral("No se pudo cargar el módulo de proceso %1: %2").arg(path, dlError()),
            ErrorKind::NotFound);
    // The missing names are gathered before refusing, so that one message lists them together.
    QStringList missing;
    for (const char* name : kEntryPoints)
        if (!dlsym(m_handle, name))
            missing.append(QString::fromLatin1(name));
    if (!missing.isEmpty()) {
        // A constructor that throws gets no destructor call, so the library has to be closed here.
        dlclose(m_handle);
        m_handle = nullptr;
        throw Exception(QStringLiteral("%1 no es un módulo de proceso: no exporta %2")
                            .arg(path, missing.join(QStringLiteral(", "))),
                        ErrorKind::NotFound);
    }
    m_load = reinterpret_cast<VOpLoadDllWFn>(dlsym(m_handle, "VOpLoadDllW"));
    m_unload = reinterpret_cast<VOpUnLoadDllFn>(dlsym(m_handle, "VOpUnLoadDll"));
    m_resize = reinterpret_cast<CambiarTamanoFn>(dlsym(m_handle, "CambiarTamano"));
}

ProcessModule::~ProcessModule() {
    unload();
    if (m_handle) {
        // Objects of the module whose deletion is still queued must go while its code is there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dlclose(m_handle);
    }
}

QString ProcessModule::defaultRelativePath() {
    return QStringLiteral(VARNEL_LIBDIR_FROM_BINDIR "/VAvAzeva.odvl");
}

QString ProcessModule::defaultPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + defaultRelativePath());
}

QWidget* ProcessModule::load(const ModuleLogin& login) {
    if (m_loaded)
        throw Exception(QStringLiteral("El módulo de proceso ya está cargado"),
                        ErrorKind::InvalidOperation);
    // The pointers lead into the buffers of login's own strings and hold only while those strings
    // live unchanged.
    const auto text = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    m_loaded = true; // a failed load may have made some objects; the unload takes them away
    const uint32_t handle = m_load(0, text(login.protocol), text(login.alias), text(login.server),
                                   text(login.user), text(login.password), text(login.company),
                                   text(login.extraParameters), text(login.versionAndDate));
    // Handle 0 means no window, and find() also answers null for an id that is no widget of this
    // process.
    QWidget* window = handle ? QWidget::find(WId(handle)) : nullptr;
    if (!window)
        throw Exception(QStringLiteral("El módulo de proceso %1 no abrió su ventana").arg(m_path),
                        ErrorKind::InvalidOperation);
    return window;
}

void ProcessModule::unload() {
    if (!m_loaded)
        return;
    // Cleared before the call, so a second unload(), such as the destructor's, does nothing.
    m_loaded = false;
    m_unload();
}

void ProcessModule::resize(int width, int height) {
    if (m_loaded)
        m_resize(width, height);
}

} // namespace varnel
