#pragma once

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

namespace varnel {

// How RedondearValor treats a quotient with a fraction: half up, always up, always down, or to
// the nearest with a half going to the even neighbour (roundHalfEven; banker's rounding).
enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo, trMitadPar };

// A closed range: element 0 the lower bound, element 1 the upper bound.
using TArrayVar = std::array<Variant, 2>;

// Rounding, number and date formatting and fixed-width fields of the general library.
// Pure functions of their arguments and the process-wide regional settings (formatSettings()).
// Amounts are extended precision (long double); narrowing them to double changes results.
class GnRounding {
public:
    // To a multiple of the step. A quotient that is exact or negative comes back unrounded,
    // except under trMitadPar, which rounds a negative quotient too. Throws Exception on a step
    // of 0.
    static long double RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                      TTipoRedondeo pTipoRedondeo);
    // To a multiple of 10^pSmPotenciaDiez, half up; a negative number is cut toward zero.
    static long double RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez);
    // To cents, deciding on the third decimal rounded on the digits after it.
    static long double RedondearVenez(long double pExNumero);

    // The number as the pattern shows it, read back. Throws ConversionError when the pattern's
    // output is no plain number (thousands separators, text).
    static long double FormatearFloat(const QString& pStFormato, long double pExNumero);
    // Value written with Format when it is a number, else Default written with it.
    static QString FormatFloatDef(const QString& Format, const Variant& Value, long double Default);
    // General format with a point as the decimal separator whatever the regional one.
    static QString FStFormatearFlotante(long double PExValFlot);
    // Integer part, separator, exactly pSmDecimales decimals, for flat files; an empty
    // separator implies the decimal point. A negative number gets one leading minus sign.
    static QString FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                   int16_t pSmDecimales);
    // The text fitted to pSmLongitud: padded with pChRelleno in front ("D") or behind ("I"),
    // cut keeping the first ("D") or the last ("I") characters; any other letter gives "".
    static QString CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena,
                                    QChar pChTruncamiento, QChar pChRelleno,
                                    QChar pChJustificacion);
    // The date written with the pattern turned to lower case.
    static QString FormatearFecha(TDateTime pTDFecha, const QString& pStFormato);
    // Spanish month name: full with "C", else the three-letter abbreviation; "" outside 1..12.
    static QString NombreMes(int16_t pSmMes, QChar pChTipo);
    // True when the value converts to a number; never throws.
    static bool EsNumero(const Variant& pVrNumero);
    // The intersection of two closed ranges, or two nulls when they do not meet. Throws
    // ConversionError when the bounds have no order.
    static TArrayVar IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                     const Variant& pVrRango2Izq, const Variant& pVrRango2Der);
};

} // namespace varnel
