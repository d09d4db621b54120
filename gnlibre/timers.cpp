#include "gnlibre/timers.h"

#include "host/runtime/exception.h"

#include <array>
#include <cmath>

namespace varnel {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

std::array<TDateTime, 256> g_started{}; // one slot per 8-bit timer number

} // namespace

TDateTime GnTimers::Cronometro(uint8_t pByCronometro, QChar pChAccion) {
    if (pChAccion == u'I') {
        const TDateTime current = now();
        g_started[pByCronometro] = current;
        return current;
    }
    if (pChAccion == u'R')
        return now() - g_started[pByCronometro];
    throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void GnTimers::IniciarCronometro(uint8_t pByCronometro) {
    Cronometro(pByCronometro, u'I');
}

TDateTime GnTimers::GetTiempoCronometro(uint8_t pByCronometro) {
    return Cronometro(pByCronometro, u'R');
}

QString GnTimers::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) {
    // To the nearest millisecond, the resolution of a clock reading: truncated, the difference
    // of two date-times often lands a hair short and a whole second is lost.
    const qint64 total = std::llround((pDtHorFina - pDtHorInic) * kMsecsPerDay);
    const qint64 days = total / kMsecsPerDay;
    const qint64 hours = (total - days * kMsecsPerDay) / 3600000;
    const qint64 minutes = (total - days * kMsecsPerDay - hours * 3600000) / 60000;
    const qint64 seconds = (total - days * kMsecsPerDay - hours * 3600000 - minutes * 60000) / 1000;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(days).arg(hours).arg(minutes).arg(seconds);
}

TDateTime GnTimers::SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) {
    const TimeParts t = decodeTime(pTDTiempo);
    int hour = t.hour;
    int minute = t.minute;
    int second = t.second;
    int msec = t.msec;

    switch (pChUnidad.toUpper().unicode()) {
    case u'H':
        hour += pSmCantidad;
        break;
    case u'M':
        minute += pSmCantidad;
        break;
    case u'S':
        second += pSmCantidad;
        break;
    case u'L':
        msec += pSmCantidad;
        break;
    default:
        break;
    }

    // No borrowing from the next part: a part taken below zero is refused by the encoding, as
    // is an hour carried to 24. (Wrapped to 16 bits it could have come back as a later time.)
    if (hour < 0 || minute < 0 || second < 0 || msec < 0)
        return encodeTime(hour, minute, second, msec);

    second += msec / 1000;
    msec %= 1000;
    minute += second / 60;
    second %= 60;
    hour += minute / 60;
    minute %= 60;
    return encodeTime(hour, minute, second, msec);
}

} // namespace varnel
