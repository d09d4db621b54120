// A module loaded by the shared-globals test with dlopen, as the host loads a process module:
// it reads and writes the framework's globals from its side of the boundary.
#include "host/core/application.h"
#include "host/core/ugnproce.h"

#include <QByteArray>

namespace {
QByteArray g_buffer;
}

extern "C" Q_DECL_EXPORT const char* probeReadGlobals() {
    g_buffer = (Ugnproce::gStParUsu + QLatin1Char('|') + Ugnproce::gStParPas.reveal() +
                QLatin1Char('|') + QString::number(Ugnproce::gInSessionID) + QLatin1Char('|') +
                Ugnproce::gSlParams.join(QLatin1Char(',')) + QLatin1Char('|') +
                QString::number(varnel::application().tag()))
                   .toUtf8();
    return g_buffer.constData();
}

extern "C" Q_DECL_EXPORT void probeWriteGlobals() {
    Ugnproce::gStNombProg = QStringLiteral("VNmDphdn");
    Ugnproce::gStParHpv = QStringLiteral("AND desde el módulo");
    Ugnproce::gSlParams = {QStringLiteral("m1"), QStringLiteral("m2")};
    varnel::application().setTag(7);
    varnel::application().setTitle(QStringLiteral("Título del módulo"));
}

extern "C" Q_DECL_EXPORT const void* probeApplicationAddress() {
    return &varnel::application();
}
