#pragma once

#include "host/runtime/date_time.h"

#include <QString>

#include <optional>

namespace varnel {

// The words `varnel run --date` takes in place of a date, so that a scheduler needs none:
//   today                    the day itself;
//   last-day-of-month        the last day of today's month;
//   last-day-of-ended-month  the last day of the latest month that has ended, today included:
//                            today on a month's last day, else the last day of the month before.
// The last one suits a run that may start late: a run missed on the 31st and caught up on the
// 1st still processes the month that ended. Letter case and blanks around the word are ignored.
// Answers nothing when `text` is no such word.
std::optional<TDateTime> processDateWord(const QString& text, TDateTime today);

} // namespace varnel
