/*
 * Gives the host a C interface to one embedded process form. A load turns the host's texts into
 * QStrings, writes them to the login globals, then builds two data modules and the form that works
 * on them. The resize calls and the unload reach these objects through the pointers kept here, so
 * a resize before a load or after an unload has no effect. The BSTR and plain UTF-16 variants
 * share the same inner functions and differ in how texts are converted and handed back.
 */
#include "plugin/exports.h"

#include "plugin/host_params.h"

#include "engine/dtm_nmdphdn.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/ugnproce.h"
#include "host/data/data_server.h"
#include "host/framework/error_display.h"
#include "host/runtime/number_text.h"
#include "host/runtime/text.h"
#include "process/frm_nmdphdn.h"

#include <QPointer>

namespace {

using namespace varnel;

// The W getters hand out the addresses of these arrays, so they have to keep static storage.
constexpr char16_t kServerGuidNet[] = u"{1E2D49C8-3AB6-46A8-A5FF-32140787BA01}";
constexpr char16_t kServerNameNet[] = u"VNmDphdnBD.VNmDphdn";
constexpr char16_t kPublicKeyToken[] = u"7d3f1a9c5e20b846";

// A QPointer turns null when its object is destroyed, so a form already deleted by someone else is
// not touched by a later resize or unload.
QPointer<TDtmNmDphdn> gDtmNmDphdn;
QPointer<TDtmGnLibre> gDtmGnLibre;
QPointer<TFrmNmDphdn> gFrmNmDphdn;

// The length comes from the BSTR itself, so a text with embedded zeros is kept whole. A null BSTR
// counts as the empty string.
QString fromBstr(BSTR text) {
    return text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
}

QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Registers the object among the application's components, where the source set in load() looks
// for datasets, and passes the pointer on.
template <class T> T* owned(T* object) {
    application().insertComponent(object);
    return object;
}

uint32_t load(const QString& protocol, const QString& alias, const QString& server,
              const QString& user, const QString& password, const QString& company,
              const QString& hostParams, const QString& versionDate) {
    using namespace Ugnproce;
    gStParSrv = server;
    gStParUsu = user;
    gStParPas = password;
    gStParEmp = company;
    gStParHpv = hostParams;
    gStAliasCnx = alias;
    // Reads gStParHpv and overwrites it, so the assignment above has to come first.
    if (!trim(gStParHpv).isEmpty())
        UCrearProceso::parseHostParams();
    gStProtocolo = protocol;
    gStServerGUID = QString::fromLatin1(DataServer::kClassId);
    gStServerName = QString::fromLatin1(DataServer::kClassName);
    gStServerGUIDNet = QString::fromUtf16(kServerGuidNet);
    gStServerNameNet = QString::fromUtf16(kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);
    // value() answers an empty string for an absent part: "A;B" gives version A and date B, while
    // "A" leaves the date empty.
    const QStringList parts = versionDate.split(u';');
    gStVersionCliente = parts.value(0);
    gStFechaCliente = parts.value(1);

    // The library finds datasets among the application's components, where the module puts its
    // objects; the unload takes this back with them.
    GnSqlText::setApplicationComponentSource([] { return application().components(); });
    // The form takes both modules by reference, so they have to exist before it.
    gDtmNmDphdn = owned(new TDtmNmDphdn);
    gDtmGnLibre = owned(new TDtmGnLibre);
    gFrmNmDphdn = owned(TFrmFormaProcesos::create<TFrmNmDphdn>(*gDtmNmDphdn, *gDtmGnLibre));
    return static_cast<uint32_t>(gFrmNmDphdn->winId());
}

// Modules created before the form fails stay in their pointers, so an unload still deletes them.
template <class F> uint32_t guardedLoad(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        showCurrentException();
        return 0;
    }
}

// The variable must hold null or a valid BSTR on entry, because its old content is freed before
// the new string is stored.
void handOut(BSTR* variable, const char16_t* text) noexcept {
    if (!variable)
        return;
    SysFreeString(*variable);
    *variable = SysAllocString(text);
}

const char16_t* handOutW(const char16_t** variable, const char16_t* text) noexcept {
    if (variable)
        *variable = text;
    return text;
}

} // namespace

extern "C" {

uint32_t VOpLoadDll(int32_t, BSTR pStProtocolo, BSTR pStAliasCnx, BSTR pStParSrv, BSTR pStParUsu,
                    BSTR pStParPas, BSTR pStParEmp, BSTR pStParHpv, BSTR pStVersionFecha) {
    return guardedLoad([&] {
        return load(fromBstr(pStProtocolo), fromBstr(pStAliasCnx), fromBstr(pStParSrv),
                    fromBstr(pStParUsu), fromBstr(pStParPas), fromBstr(pStParEmp),
                    fromBstr(pStParHpv), fromBstr(pStVersionFecha));
    });
}

uint32_t VOpLoadDllW(int32_t, const char16_t* pStProtocolo, const char16_t* pStAliasCnx,
                     const char16_t* pStParSrv, const char16_t* pStParUsu,
                     const char16_t* pStParPas, const char16_t* pStParEmp,
                     const char16_t* pStParHpv, const char16_t* pStVersionFecha) {
    return guardedLoad([&] {
        return load(fromWide(pStProtocolo), fromWide(pStAliasCnx), fromWide(pStParSrv),
                    fromWide(pStParUsu), fromWide(pStParPas), fromWide(pStParEmp),
                    fromWide(pStParHpv), fromWide(pStVersionFecha));
    });
}

void VOpUnLoadDll() {
    guard([] {
        // The form goes first because it was built on references to the modules. Deleting a null
        // pointer does nothing, so a partial load unloads the same way.
        if (gFrmNmDphdn) {
            gFrmNmDphdn->close();
            delete gFrmNmDphdn.data();
        }
        delete gDtmGnLibre.data();
        delete gDtmNmDphdn.data();
        // An empty source drops the lambda, whose code belongs to this module.
        GnSqlText::setApplicationComponentSource({});
    });
}

void getServerGuidNet(BSTR* pStResult) {
    handOut(pStResult, kServerGuidNet);
}

void getServerNameNet(BSTR* pStResult) {
    handOut(pStResult, kServerNameNet);
}

void getServerPublicT(BSTR* pStResult) {
    handOut(pStResult, kPublicKeyToken);
}

const char16_t* getServerGuidNetW(const char16_t** pStResult) {
    return handOutW(pStResult, kServerGuidNet);
}

const char16_t* getServerNameNetW(const char16_t** pStResult) {
    return handOutW(pStResult, kServerNameNet);
}

const char16_t* getServerPublicTW(const char16_t** pStResult) {
    return handOutW(pStResult, kPublicKeyToken);
}

void CambiarAltura(int32_t pInAltura) {
    guard([&] {
        if (gFrmNmDphdn)
            gFrmNmDphdn->CambiarAltura(pInAltura);
    });
}

void CambiarTamano(int32_t pInAncho, int32_t pInAlto) {
    guard([&] {
        if (gFrmNmDphdn)
            gFrmNmDphdn->CambiarTamano(pInAncho, pInAlto);
    });
}

void CambiarTamanoW(QString pStAncho, QString pStAlto) {
    // Both texts are converted before the resize, so an exception from either one leaves the form
    // untouched.
    guard([&] {
        const int ancho = strToInt(pStAncho);
        const int alto = strToInt(pStAlto);
        CambiarTamano(ancho, alto);
    });
}

} // extern "C"
