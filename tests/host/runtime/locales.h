#pragma once

#include "host/runtime/format_settings.h"

#include <QLocale>

namespace varnel::test {

// Settings from Qt's own locale data, the same on every machine.
inline const FormatSettings& esCO() {
    static const FormatSettings fs = FormatSettings::fromLocale(QLocale(QStringLiteral("es_CO")));
    return fs;
}

inline const FormatSettings& enUS() {
    static const FormatSettings fs = FormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    return fs;
}

} // namespace varnel::test
