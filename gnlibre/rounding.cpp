/*
 * Rounds extended-precision amounts to steps, powers of ten or cents, and turns numbers, dates,
 * month numbers and fixed-width fields into text. The rounding methods scale the number, split it
 * with trunc into a whole part and a fraction, decide on the fraction and scale back.
 * FormatearNumero builds its text from an integer part and a decimals field, which it sizes
 * through CorregirLongitud. FormatFloatDef relies on EsNumero to test a value before converting
 * it. No method keeps state between calls, so their order does not matter.
 */
#include "gnlibre/rounding.h"

#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_format.h"
#include "host/runtime/number_text.h"
#include "host/runtime/text.h"

#include <algorithm>
#include <cmath>

namespace varnel {

namespace {

// 10^exponent by squaring: exact in extended precision up to 10^27.
long double powerOfTen(int exponent) {
    long double result = 1;
    long double base = 10;
    // Each set bit of the exponent multiplies in the matching square: for 5 (binary 101) result
    // takes 10, skips 10^2 and takes 10^4.
    for (int e = exponent < 0 ? -exponent : exponent; e > 0; e >>= 1) {
        if (e & 1)
            result *= base;
        base *= base;
    }
    // A negative power is a single division by the finished positive power, so 10^-2 is 1/100
    // rounded once, not a product of inexact tenths.
    return exponent < 0 ? 1 / result : result;
}

} // namespace

long double GnRounding::RedondearValor(long double pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                       TTipoRedondeo pTipoRedondeo) {
    if (pNumeroDeRedondeo == 0)
        throw Exception(QStringLiteral("División de punto flotante por cero"));

    // The quotient is kept as a double: results stored so far were rounded on it.
    double q = static_cast<double>(pNumeroARedondear / pNumeroDeRedondeo);
    // Decided before the fraction test below, so -1250 with a step of 100 becomes -1200 here; the
    // trMitadPar label in the switch only completes the enum.
    if (pTipoRedondeo == trMitadPar)
        return static_cast<long double>(pNumeroDeRedondeo) * static_cast<double>(roundHalfEven(q));
    const double whole = std::trunc(q);
    const double fraction = q - whole;
    if (fraction > 0) {
        // 1250 with a step of 100 makes q 12.5: trNormal and trPorArriba give 1300, trPorAbajo
        // 1200. With 1210 only trPorArriba goes up to 1300.
        switch (pTipoRedondeo) {
        case trNormal:
            q = fraction >= 0.5 ? whole + 1 : whole;
            break;
        case trPorArriba:
            q = whole + 1;
            break;
        case trPorAbajo:
        case trMitadPar:
            q = whole;
            break;
        }
    }
    return static_cast<long double>(pNumeroDeRedondeo) * q;
}

long double GnRounding::RedondearFloat(long double pExNumero, int16_t pSmPotenciaDiez) {
    const long double p = powerOfTen(pSmPotenciaDiez);
    long double q = pExNumero / p;
    const long double whole = std::trunc(q);
    // 1250 with power 2 gives 12.5 and so 1300; -1250 has a fraction of -0.5, which cannot reach
    // the half, and gives -1200.
    q = q - whole >= 0.5L ? whole + 1 : whole;
    return q * p;
}

long double GnRounding::RedondearVenez(long double pExNumero) {
    long double number = pExNumero;
    const long double units = std::trunc(number);
    const long double cents = (number - units) * 100;
    const long double wholeCents = std::trunc(cents);

    // The third decimal goes through a double, and 0.45 of a cent rounds to even: it stays down.
    const double beyond = static_cast<double>(cents - wholeCents);
    const double third = std::nearbyint(beyond * 10);
    // 2.3449 has 34.49 cents; the 0.49 left over becomes 4.9 and then 5, so it rises to 2.35,
    // where plain half-up on the cents would give 2.34.
    if (third >= 5)
        number = units + (wholeCents + 1) / 100;

    const long double y = number * powerOfTen(2);
    // The product may land just under a whole cent, such as 234.9999 for 2.35. Doubling the
    // fraction and cutting it adds the missing cent, while a fraction below one half adds nothing.
    const long double yWhole = std::trunc(y);
    return (yWhole + std::trunc((y - yWhole) * 2)) / 100;
}

long double GnRounding::FormatearFloat(const QString& pStFormato, long double pExNumero) {
    return strToExtended(formatFloat(pStFormato, pExNumero));
}

QString GnRounding::FormatFloatDef(const QString& Format, const Variant& Value,
                                   long double Default) {
    // The test comes first so that a value that does not convert takes Default instead of reaching
    // toExtended.
    return formatFloat(Format, EsNumero(Value) ? Value.toExtended() : Default);
}

QString GnRounding::FStFormatearFlotante(long double PExValFlot) {
    QString text = floatToStr(PExValFlot);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    return text;
}

QString GnRounding::FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                    int16_t pSmDecimales) {
    const long double magnitude = std::fabs(pExNumero);
    long double whole = std::trunc(magnitude);
    // The decimals as an integer, without leading zeros: 0.05 with two decimals is written "5",
    // and only the padding below makes it "05".
    QString decimals =
        formatFloat(QStringLiteral("0"), (magnitude - whole) * powerOfTen(pSmDecimales));

    // A fraction that rounds up to a whole unit belongs to the integer part (0.999 -> 1,00).
    if (pSmDecimales >= 0 && decimals == QStringLiteral("1") + QString(pSmDecimales, u'0')) {
        whole += 1;
        decimals = QStringLiteral("0");
    }
    // With no decimals asked for, the "0" is cut to nothing, so 2.7 becomes 3 with an empty
    // decimals field.
    decimals = CorregirLongitud(pSmDecimales, decimals, u'D', u'0', u'D');

    // Integers that fit are written exactly; beyond 64 bits as far as the extended value goes.
    QString text = whole < 9.2e18L ? QString::number(static_cast<qint64>(whole))
                                   : formatFloat(QStringLiteral("0"), whole);
    // Judged on the digits written, not on the value: -0.001 with two decimals shows only zeros
    // and must not carry a sign. An empty decimals field counts as zeros.
    const bool zero = whole == 0 && std::all_of(decimals.cbegin(), decimals.cend(),
                                                [](QChar c) { return c == u'0'; });
    if (!pStSeparador.isEmpty())
        text += pStSeparador;
    text += decimals;
    // One leading sign for the whole number, none for a number written as zero.
    if (pExNumero < 0 && !zero)
        text.prepend(u'-');
    return text;
}

QString GnRounding::CorregirLongitud(int16_t pSmLongitud, const QString& pStCadena,
                                     QChar pChTruncamiento, QChar pChRelleno,
                                     QChar pChJustificacion) {
    const qsizetype length = pSmLongitud;
    const qsizetype size = pStCadena.size();
    // A text that already fits returns before the letters are read, so an unknown letter matters
    // only when padding or cutting is needed.
    if (size == length)
        return pStCadena;
    if (size < length) {
        // "123" fitted to 5 with fill 0 gives "00123" for D and "12300" for I.
        const QString fill(length - size, pChRelleno);
        if (pChJustificacion == u'D')
            return fill + pStCadena;
        if (pChJustificacion == u'I')
            return pStCadena + fill;
        return QString();
    }
    // A negative length keeps nothing.
    const qsizetype keep = std::max<qsizetype>(length, 0);
    // QString's left and right return the whole text for a negative count, hence the clamp above.
    // "123456" cut to 4 is "1234" for D and "3456" for I.
    if (pChTruncamiento == u'D')
        return pStCadena.left(keep);
    if (pChTruncamiento == u'I')
        return pStCadena.right(keep);
    return QString();
}

QString GnRounding::FormatearFecha(TDateTime pTDFecha, const QString& pStFormato) {
    // Lowering covers the whole pattern, any literal text included.
    return formatDateTime(ansiLowerCase(pStFormato), pTDFecha);
}

QString GnRounding::NombreMes(int16_t pSmMes, QChar pChTipo) {
    static const char* const names[12] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                          "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                          "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    if (pSmMes < 1 || pSmMes > 12)
        return QString();
    // The range check above keeps the index within 0 to 11. Month 9 gives SEPTIEMBRE with C and
    // SEP with any other letter.
    const QString name = QString::fromLatin1(names[pSmMes - 1]);
    return pChTipo == u'C' ? name : name.left(3);
}

bool GnRounding::EsNumero(const Variant& pVrNumero) {
    return pVrNumero.tryToDouble().has_value();
}

TArrayVar GnRounding::IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                      const Variant& pVrRango2Izq, const Variant& pVrRango2Der) {
    // The intersection runs from the greater left bound to the lesser right one: 1..10 and 5..20
    // give 5..10.
    const Variant& lower =
        Variant::compare(pVrRango1Izq, pVrRango2Izq) > 0 ? pVrRango1Izq : pVrRango2Izq;
    const Variant& upper =
        Variant::compare(pVrRango1Der, pVrRango2Der) < 0 ? pVrRango1Der : pVrRango2Der;
    // Ranges that touch at one point still meet, 1..5 and 5..9 giving 5..5; 1..3 and 5..9 put 5
    // above 3 and give nulls.
    if (Variant::compare(lower, upper) <= 0)
        return {lower, upper};
    return {Variant::null(), Variant::null()};
}

} // namespace varnel
