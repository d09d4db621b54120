/*
 * Reads floating-point and whole numbers from text and writes floating-point values in the general
 * format. For floats, splitNumber checks the syntax with the regional decimal separator, and
 * parseFloat rebuilds the parts in the plain form std::from_chars reads; whole numbers go through
 * parseInteger, with a width that matters for hexadecimal. The parsers report failure as an empty
 * optional, which the strTo functions turn into a ConversionError carrying the text as given. No
 * state is kept between calls.
 */
#include "number_text.h"

#include "exception.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace varnel {

namespace {

struct NumberText {
    bool negative = false;
    std::string intDigits, fracDigits;
    bool hasExponent = false;
    bool negativeExponent = false;
    std::string expDigits;
};

// Accepts an optional sign, digits with an optional separator, and an optional exponent that needs
// a digit of its own. Digits may be missing on one side of the separator but not on both. The
// whole trimmed text must be used up, so a thousands separator or a trailing unit makes it fail.
std::optional<NumberText> splitNumber(const QString& text, QChar decimal) {
    const QString t = trim(text);
    NumberText r;
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Only ASCII digits pass, so the casts to char below lose nothing; the bounds check ends the
    // digit loops at the end of the text.
    auto isDigit = [&](qsizetype at) { return at < n && t.at(at) >= u'0' && t.at(at) <= u'9'; };
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        r.negative = t.at(i++) == u'-';
    while (isDigit(i))
        r.intDigits += char(t.at(i++).unicode());
    if (i < n && t.at(i) == decimal) {
        ++i;
        while (isDigit(i))
            r.fracDigits += char(t.at(i++).unicode());
    }
    if (r.intDigits.empty() && r.fracDigits.empty())
        return std::nullopt;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        ++i;
        r.hasExponent = true;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            r.negativeExponent = t.at(i++) == u'-';
        while (isDigit(i))
            r.expDigits += char(t.at(i++).unicode());
        if (r.expDigits.empty())
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return r;
}

template <typename Float> std::optional<Float> parseFloat(const QString& text, QChar decimal) {
    const auto parts = splitNumber(text, decimal);
    if (!parts)
        return std::nullopt;
    // std::from_chars takes no leading plus and expects "." whatever the region. With a comma as
    // separator, "+,5" becomes "0.5" and "5," becomes "5".
    std::string ascii = parts->negative ? "-" : "";
    ascii += parts->intDigits.empty() ? "0" : parts->intDigits;
    if (!parts->fracDigits.empty())
        ascii += "." + parts->fracDigits;
    if (parts->hasExponent)
        ascii += std::string("e") + (parts->negativeExponent ? "-" : "") + parts->expDigits;
    Float value{};
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow fails: decide by the decimal magnitude.
        long long exponent = 0;
        // Stopping past a thousand million keeps a very long exponent from overflowing the sum;
        // its sign and rough size are enough for the decision.
        for (char d : parts->expDigits) {
            exponent = exponent * 10 + (d - '0');
            if (exponent > 1'000'000'000)
                break;
        }
        if (parts->negativeExponent)
            exponent = -exponent;
        // The magnitude is the power of ten of the first nonzero digit. As a double, "1e-400"
        // gives -400 and reads as zero, while "1e400" gives 400 and fails; "0.001e400" gives -2 -
        // 1 + 400 = 397. Zero keeps the sign of the text.
        const auto firstInt = parts->intDigits.find_first_not_of('0');
        long long magnitude;
        if (firstInt != std::string::npos) {
            magnitude = static_cast<long long>(parts->intDigits.size() - firstInt) - 1 + exponent;
        } else {
            const auto firstFrac = parts->fracDigits.find_first_not_of('0');
            if (firstFrac == std::string::npos)
                return parts->negative ? -Float(0) : Float(0);
            magnitude = -static_cast<long long>(firstFrac) - 1 + exponent;
        }
        if (magnitude < 0)
            return parts->negative ? -Float(0) : Float(0);
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

// The general format with `precision` significant digits.
QString generalFormat(long double value, int precision, QChar decimal) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0, so it is written without a sign.
    if (value == 0)
        return QStringLiteral("0");
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, precision - 1);
    const std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
    }
    // This exponent is taken after rounding, so it decides the layout by the digits really shown:
    // 999999999999999.9 at 15 digits has become 1 with exponent 15 and is written 1E15.
    const int exponent = std::stoi(text.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out = negative ? QStringLiteral("-") : QString();
    const auto len = static_cast<int>(digits.size());
    if (exponent < precision && exponent >= -5) {
        if (exponent >= 0) {
            const int intLen = exponent + 1;
            // Zeros stripped above are put back when they stand before the separator: 100 has
            // digits "1" and exponent 2, so three places are filled.
            for (int i = 0; i < intLen; ++i)
                out += QChar(i < len ? digits[std::size_t(i)] : '0');
            if (len > intLen) {
                out += decimal;
                out += QString::fromLatin1(digits.substr(std::size_t(intLen)));
            }
        } else {
            out += u'0';
            out += decimal;
            // 0.00012 has digits "12" and exponent -4, so 4 - 1 = 3 zeros follow the separator.
            out += QString(-exponent - 1, u'0');
            out += QString::fromLatin1(digits);
        }
    } else {
        out += QChar(digits[0]);
        if (len > 1) {
            out += decimal;
            out += QString::fromLatin1(digits.substr(1));
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

} // namespace

std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& fs) {
    return parseFloat<double>(text, fs.decimalSeparatorOrPoint());
}

double strToFloat(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToFloat(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' no es un número válido").arg(text));
}

std::optional<long double> tryStrToExtended(const QString& text, const FormatSettings& fs) {
    return parseFloat<long double>(text, fs.decimalSeparatorOrPoint());
}

long double strToExtended(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToExtended(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' no es un número válido").arg(text));
}

QString floatToStr(long double value, const FormatSettings& fs) {
    return generalFormat(value, 15, fs.decimalSeparatorOrPoint());
}

QString floatToStrGeneral(long double value, int precision, const FormatSettings& fs) {
    // The clamp keeps at least one significant digit, so the count of decimals passed on,
    // precision - 1, is not negative.
    return generalFormat(value, std::clamp(precision, 1, 18), fs.decimalSeparatorOrPoint());
}

namespace {

// Whole numbers; hexadecimal ("$" or "0x") reads as a `bits`-wide two's complement pattern, as
// the system reads it ("$FFFFFFFF" is -1 for a 32-bit integer).
std::optional<qint64> parseInteger(const QString& text, int bits) {
    const QString t = trim(text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    bool hex = false;
    if (i < n && t.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && t.at(i) == u'0' && (t.at(i + 1) == u'x' || t.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    // Rejects blank text, and a sign or a hexadecimal prefix with nothing after it.
    if (i == n)
        return std::nullopt;
    uint64_t magnitude = 0;
    if (hex) {
        int count = 0;
        for (; i < n; ++i) {
            const char16_t c = t.at(i).unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            // Leading zeros count towards the width: at 32 bits a ninth digit fails even in
            // "$000000001".
            if (digit < 0 || ++count > bits / 4)
                return std::nullopt;
            magnitude = magnitude * 16 + uint64_t(digit);
        }
        // The 32-bit pattern is narrowed first and then sign-extended: "$FFFFFFFF" is -1 at 32
        // bits but 4294967295 at 64.
        qint64 value = bits == 64 ? static_cast<qint64>(magnitude)
                                  : static_cast<qint64>(static_cast<int32_t>(uint32_t(magnitude)));
        if (negative) {
            // The lowest 64-bit value has no positive counterpart, so "-$8000000000000000" fails
            // instead of overflowing.
            if (value == std::numeric_limits<qint64>::min())
                return std::nullopt;
            value = -value;
        }
        return value;
    }
    // The negative side reaches one further, so the lowest qint64 can be read in decimal.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<qint64>::max()) + 1
                                    : uint64_t(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const auto digit = uint64_t(c - u'0');
        // Tested before multiplying, so the magnitude cannot pass the limit. For a positive
        // number, 922337203685477580 followed by 7 is accepted and followed by 8 is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done unsigned because a magnitude of 2^63 does not fit in a positive qint64.
    return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

} // namespace

std::optional<qint64> tryStrToInt64(const QString& text) {
    return parseInteger(text, 64);
}

qint64 strToInt64(const QString& text) {
    if (const auto value = tryStrToInt64(text))
        return *value;
    throw ConversionError(QStringLiteral("'%1' no es un número entero válido").arg(text));
}

int strToInt(const QString& text) {
    const auto value = parseInteger(text, 32);
    // Decimal text is read with the 64-bit range whatever the width, so "2147483648" is stopped
    // here. So is "-$80000000", whose negation no longer fits an int.
    if (value && *value >= std::numeric_limits<int>::min() &&
        *value <= std::numeric_limits<int>::max())
        return static_cast<int>(*value);
    throw ConversionError(QStringLiteral("'%1' no es un número entero válido").arg(text));
}

long double roundHalfEven(long double value) {
    // Halving a tie leaves a fraction of .25 or .75, which std::round takes to the nearer whole
    // number: 2.5 goes to 1.25, 1, then 2, and 3.5 to 1.75, 2, then 4. Other values are not ties
    // and round directly.
    if (std::fabs(value - std::trunc(value)) == 0.5L)
        return 2.0L * std::round(value / 2.0L);
    return std::round(value);
}

} // namespace varnel
