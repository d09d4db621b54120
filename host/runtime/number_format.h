#pragma once

#include "host/runtime/runtime_export.h"

#include "host/runtime/number_text.h"

#include <QString>

namespace varnel {

// Writes value with a number pattern in the given regional settings:
//   0 digit always written, # digit written when the number has one there, . decimal separator,
//   , (integer part) thousands separators, E+ E- e+ e- scientific notation with up to four 0
//   for the exponent's minimum digits, 'text' or "text" written as is, and up to three
//   sections positive;negative;zero. Rounds half away from zero to the pattern's decimals.
// A negative number without a negative section gets a leading minus sign; a number that rounds
// to zero is written as zero, by the zero section when there is one. An empty pattern (or an
// empty section chosen) writes the general format of floatToStr.
VARNEL_RUNTIME_EXPORT QString formatFloat(const QString& pattern, long double value,
                                          const FormatSettings& fs = formatSettings());

// Money as the regional settings write it: thousands separators, currencyDecimals decimals,
// the currency symbol where currencyFormat puts it, a leading minus sign when negative.
VARNEL_RUNTIME_EXPORT QString currencyToStr(long double value,
                                            const FormatSettings& fs = formatSettings());

} // namespace varnel
