// The short-date and date-time readers. The first byte picks the regional settings; the rest is
// the text typed. Beside not crashing: the throwing and the try-forms agree, only
// ConversionError is thrown, a date read is a whole day in range, and what the writers make of
// a value read, the readers read back as the same value.
#include "fuzz_support.h"

#include "host/runtime/exception.h"

using namespace varnel;
using varnel::fuzz::check;

namespace {

template <typename Strict> std::optional<TDateTime> strictForm(Strict strict, const QString& text) {
    try {
        return strict();
    } catch (const ConversionError& e) {
        check(e.message().contains(text), "the error does not quote the text", {text, e.message()});
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const fuzz::Regional& r = fuzz::regional(data[0]);
    const FormatSettings& fs = r.settings;
    const QString text = fuzz::textOf(data + 1, size - 1);

    const std::optional<TDateTime> date = tryStrToDate(text, fs);
    check(strictForm([&] { return strToDate(text, fs); }, text) == date,
          "strToDate and tryStrToDate disagree", {text});
    if (date) {
        check(isDateTimeInRange(*date) && dateOf(*date) == *date, "a date read is no whole day",
              {text});
        const QString written = dateToStr(*date, fs);
        check(tryStrToDate(written, fs) == date, "a date written does not read back",
              {text, written});
    }

    const std::optional<TDateTime> dateTime = tryStrToDateTime(text, fs);
    check(strictForm([&] { return strToDateTime(text, fs); }, text) == dateTime,
          "strToDateTime and tryStrToDateTime disagree", {text});
    if (date)
        check(dateTime == date, "a date alone reads otherwise as a date-time", {text});
    if (dateTime) {
        check(isDateTimeInRange(*dateTime), "a date-time read is out of range", {text});
        const QString written = dateTimeToStr(*dateTime, fs);
        const std::optional<TDateTime> back = tryStrToDateTime(written, fs);
        check(back && *back == fuzz::withoutMilliseconds(*dateTime),
              "a date-time written does not read back", {text, written});
    }
    return 0;
}
