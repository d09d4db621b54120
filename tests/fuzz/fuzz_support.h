#pragma once

#include "host/runtime/date_text.h"
#include "host/runtime/format_settings.h"
#include "host/runtime/number_text.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varnel::fuzz {

// The input as text. Bytes that are no UTF-8 become replacement characters, as they would in a
// text pasted into a field.
inline QString textOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// An input of the pattern targets: the value on the first line, the pattern after it.
struct ValueAndPattern {
    QString value, pattern;
};
inline ValueAndPattern valueAndPattern(const QString& input) {
    const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
    return {input.left(lineEnd), lineEnd < 0 ? QString() : input.mid(lineEnd + 1)};
}

// A property that does not hold ends the run the way a crash does, with the reason and the
// texts involved on standard error, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QStringList& details = {}) {
    std::fprintf(stderr, "property failed: %s\n", what);
    for (const QString& d : details)
        std::fprintf(stderr, "  [%s]\n", d.toUtf8().constData());
    std::abort();
}

inline void check(bool ok, const char* what, const QStringList& details = {}) {
    if (!ok)
        fail(what, details);
}

// The value as the long time format shows it: without its milliseconds.
inline TDateTime withoutMilliseconds(TDateTime value) {
    const DateParts d = decodeDate(value);
    const TimeParts t = decodeTime(value);
    return encodeDateTime(d.year, d.month, d.day, t.hour, t.minute, t.second, 0);
}

// Regional settings the readers and writers are run under: the users' own (es_CO), others
// that order, separate or mark their dates and times differently, and the invariant settings.
struct Regional {
    const char* name;
    FormatSettings settings;
};

inline const std::vector<Regional>& regionals() {
    static const std::vector<Regional> all = [] {
        // Among them those whose dates carry literal text, a trailing separator or marks
        // (ja_JP, ko_KR, hu_HU, bg_BG, ar_SA): what is written must still read back.
        const char* const names[] = {"es_CO", "en_US", "en_GB", "de_DE", "fr_FR", "fi_FI",
                                     "nl_NL", "sv_SE", "zh_CN", "fa_IR", "ja_JP", "ko_KR",
                                     "hu_HU", "bg_BG", "ar_SA", "C"};
        std::vector<Regional> list;
        for (const char* name : names)
            list.push_back({name, FormatSettings::fromLocale(QLocale(QString::fromLatin1(name)))});
        return list;
    }();
    return all;
}

// The regional settings a selector byte picks.
inline const Regional& regional(uint8_t selector) {
    return regionals()[selector % regionals().size()];
}

} // namespace varnel::fuzz
