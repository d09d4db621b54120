#pragma once

// The module's entry points, as the host finds them with dlsym. Everything runs on the host's
// user-interface thread, one call at a time. A failure inside an entry point goes to the host's
// error display; a failed load answers 0.

#include "host/runtime/bstr.h"

#include <QString>

#include <cstdint>

extern "C" {

// The login: arguments 2 to 9 are protocol, alias, server, user, password, company, the extra
// parameter string and "version;date" of the client; pInReservado is not used. Creates the
// process data module, the general library's data module and the process form, and answers
// the form's window handle (winId cut to 32 bits; QWidget::find gives the widget back).
Q_DECL_EXPORT uint32_t VOpLoadDll(int32_t pInReservado, BSTR pStProtocolo, BSTR pStAliasCnx,
                                  BSTR pStParSrv, BSTR pStParUsu, BSTR pStParPas, BSTR pStParEmp,
                                  BSTR pStParHpv, BSTR pStVersionFecha);
// The same with zero-terminated UTF-16 texts (null reads as empty).
Q_DECL_EXPORT uint32_t VOpLoadDllW(int32_t pInReservado, const char16_t* pStProtocolo,
                                   const char16_t* pStAliasCnx, const char16_t* pStParSrv,
                                   const char16_t* pStParUsu, const char16_t* pStParPas,
                                   const char16_t* pStParEmp, const char16_t* pStParHpv,
                                   const char16_t* pStVersionFecha);
// Closes and destroys the form, then the library's module, then the process module; without a
// load it does nothing.
Q_DECL_EXPORT void VOpUnLoadDll();

// The alternative server's identifiers. The BSTR forms free the variable's previous string and
// give it a new one (the caller frees it); the W forms hand out the address of a constant that
// stays valid while the module is loaded, always the same, and answer it too.
Q_DECL_EXPORT void getServerGuidNet(BSTR* pStResult);
Q_DECL_EXPORT void getServerNameNet(BSTR* pStResult);
Q_DECL_EXPORT void getServerPublicT(BSTR* pStResult);
Q_DECL_EXPORT const char16_t* getServerGuidNetW(const char16_t** pStResult);
Q_DECL_EXPORT const char16_t* getServerNameNetW(const char16_t** pStResult);
Q_DECL_EXPORT const char16_t* getServerPublicTW(const char16_t** pStResult);

// Resizing the embedded form; nothing happens before a load. The texts of CambiarTamanoW are
// whole numbers in decimal; one that is not leaves the size as it was.
Q_DECL_EXPORT void CambiarAltura(int32_t pInAltura);
Q_DECL_EXPORT void CambiarTamano(int32_t pInAncho, int32_t pInAlto);
Q_DECL_EXPORT void CambiarTamanoW(QString pStAncho, QString pStAlto);

} // extern "C"

// The exports' types, for the host's dlsym.
using VOpLoadDllWFn = decltype(&VOpLoadDllW);
using VOpLoadDllFn = decltype(&VOpLoadDll);
using VOpUnLoadDllFn = decltype(&VOpUnLoadDll);
using CambiarTamanoFn = decltype(&CambiarTamano);
using CambiarAlturaFn = decltype(&CambiarAltura);
using CambiarTamanoWFn = decltype(&CambiarTamanoW);
using GetServerTextFn = decltype(&getServerGuidNet);
using GetServerTextWFn = decltype(&getServerGuidNetW);
