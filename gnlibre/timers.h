#pragma once

#include "host/runtime/date_time.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace varnel {

// Numbered stopwatches and time-of-day arithmetic of the general library. The timer slots
// belong to the loaded module, not to an instance: every instance starts and reads the same
// 256 slots, all 0 at load. No lock: the suite drives them from its user-interface thread.
class GnTimers {
public:
    // "I" starts the timer and returns the current date-time; "R" returns the time elapsed since
    // it was started (a timer never started reports the current date-time itself). Throws
    // Exception "Accion inválida para la función Cronometro" for any other letter.
    static TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion);
    static void IniciarCronometro(uint8_t pByCronometro);
    static TDateTime GetTiempoCronometro(uint8_t pByCronometro);

    // The span spelled out as "<d>D:<h>H:<m>M:<s>S."; leftover milliseconds are not shown and
    // every part of an end before the start is negative.
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);

    // The time of day plus hours (H), minutes (M), seconds (S) or milliseconds (L), upper or
    // lower case; any other letter adds nothing. The date is dropped and nothing is carried
    // into days: a result at or past midnight, or a part taken below zero, throws
    // DateEncodingError.
    static TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);
};

} // namespace varnel
