#pragma once

#include "plugin/exports.h"

#include <QString>

class QWidget;

namespace varnel {

// What the host hands a process module at its load.
struct ModuleLogin {
    QString protocol; // the driver: SQLITE, PG, MSSQL or ORA
    QString alias;    // the SQLite file or the database name
    QString server;   // host[:port], blank for SQLite
    QString user;     // the database user
    QString password; // never logged or shown
    QString company;  // the login's company code, blank for none
    QString extraParameters;
    QString versionAndDate; // "version;date" of the client
};

// A process module (VAvAzeva.odvl) opened with dlopen, its twelve entry points resolved.
// One load and one unload per use; the destructor unloads when needed and closes the library.
class ProcessModule {
public:
    // Opens the library and checks that it exports every entry point of a process module.
    // Throws Exception (NotFound) naming the file and what is missing.
    explicit ProcessModule(const QString& path);
    ~ProcessModule();
    ProcessModule(const ProcessModule&) = delete;
    ProcessModule& operator=(const ProcessModule&) = delete;

    // Where the installed tree keeps the module, seen from the program's folder
    // ("../lib/varnel/VAvAzeva.odvl"); the build tree has the same shape.
    static QString defaultRelativePath();
    static QString defaultPath();

    // VOpLoadDllW with the login; answers the module's window, taken back from its handle.
    // Throws Exception when the module answers no window (its own error has been shown by then).
    QWidget* load(const ModuleLogin& login);
    // VOpUnLoadDll; nothing without a load.
    void unload();
    bool loaded() const { return m_loaded; }

    // CambiarTamano: the embedded window takes this size.
    void resize(int width, int height);

    const QString& path() const { return m_path; }

private:
    using LoadFn = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*);
    using UnloadFn = void (*)();
    using ResizeFn = void (*)(int32_t, int32_t);

    QString m_path;
    void* m_handle = nullptr;
    VOpLoadDllWFn m_load = nullptr;
    VOpUnLoadDllFn m_unload = nullptr;
    CambiarTamanoFn m_resize = nullptr;
    bool m_loaded = false;
};

} // namespace varnel
