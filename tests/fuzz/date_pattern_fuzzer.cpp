// The date-time pattern language. The first byte picks the regional settings, the first line is
// the value (SQLite text or a day count) and the rest is the pattern. Beside not crashing: a
// value in range formats under any pattern without throwing, one out of range throws only
// ConversionError, the whole-date pattern writes what dateToStr writes, and what dateToStr and
// dateTimeToStr write of the value, the readers read back.
#include "fuzz_support.h"

#include "host/runtime/exception.h"

using namespace varnel;
using varnel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const fuzz::Regional& r = fuzz::regional(data[0]);
    const FormatSettings& fs = r.settings;
    const auto [valueText, pattern] = fuzz::valueAndPattern(fuzz::textOf(data + 1, size - 1));

    TDateTime value = 0;
    if (const auto sqlite = tryFromSqliteText(valueText))
        value = *sqlite;
    else if (const auto number = tryStrToFloat(valueText, FormatSettings::invariant()))
        value = *number;

    if (!isDateTimeInRange(value)) {
        try {
            formatDateTime(pattern, value, fs);
        } catch (const ConversionError&) {
        }
        return 0;
    }
    const QString out = formatDateTime(pattern, value, fs);
    // Each letter writes at most a long name or a long date; nesting stops at a few levels.
    check(out.size() <= 256 * (pattern.size() + 1), "the pattern's output runs away",
          {pattern, valueText});
    check(formatDateTime(QStringLiteral("ddddd"), value, fs) == dateToStr(value, fs),
          "ddddd differs from dateToStr", {valueText});

    const QString writtenDate = dateToStr(value, fs);
    check(tryStrToDate(writtenDate, fs) == dateOf(value), "a date written does not read back",
          {valueText, writtenDate});
    const QString writtenDateTime = dateTimeToStr(value, fs);
    check(tryStrToDateTime(writtenDateTime, fs) == fuzz::withoutMilliseconds(value),
          "a date-time written does not read back", {valueText, writtenDateTime});

    return 0;
}
