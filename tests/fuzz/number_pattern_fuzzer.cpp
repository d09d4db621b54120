// The number pattern language. The first byte picks the regional settings, the first line is the
// value ("." decimals) and the rest is the pattern. Beside not crashing or throwing: a plain
// pattern (digits, thousands, decimals) writes a number that reads back as the value rounded to
// the pattern's decimals, and so does the general format to 15 digits.
#include "fuzz_support.h"

#include "host/runtime/number_format.h"

#include <QRegularExpression>

#include <cmath>

using namespace varnel;
using varnel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const FormatSettings& fs = fuzz::regional(data[0]).settings;
    const auto [valueText, pattern] = fuzz::valueAndPattern(fuzz::textOf(data + 1, size - 1));
    const long double value =
        tryStrToExtended(valueText, FormatSettings::invariant()).value_or(0.0L);

    const QString out = formatFloat(pattern, value, fs);

    // The general format keeps 15 significant digits.
    if (std::isfinite(value)) {
        const QString general = floatToStr(value, fs);
        const auto back = tryStrToExtended(general, fs);
        check(back && std::fabs(*back - value) <= std::fabs(value) * 1e-14L + 1e-4900L,
              "the general format does not read back", {valueText, general});
    }

    static const QRegularExpression plain(QStringLiteral("^[#0,]*0(\\.(0*)#*)?$"));
    const QRegularExpressionMatch m = plain.match(pattern);
    if (!m.hasMatch() || !std::isfinite(value) || std::fabs(value) >= 1e15L)
        return 0;
    QString digits = out;
    digits.remove(fs.thousandSeparator);
    const auto back = tryStrToExtended(digits, fs);
    check(back.has_value(), "a plain pattern wrote no number", {pattern, valueText, out});
    const qsizetype decimals = m.capturedLength(1) > 0 ? m.capturedLength(1) - 1 : 0;
    const long double step = std::pow(10.0L, -static_cast<long double>(decimals));
    const long double tolerance = step / 2 + std::fabs(value) * 1e-15L + 1e-300L;
    check(std::fabs(*back - value) <= tolerance, "a plain pattern wrote another number",
          {pattern, valueText, out});
    return 0;
}
