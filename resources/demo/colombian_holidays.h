#pragma once

#include <QDate>
#include <QList>

namespace varnel {

// Easter Sunday of a Gregorian year.
QDate easterSunday(int year);

// Colombia's public holidays of a year, sorted, each date once: the fixed ones, the ones the
// Emiliani law moves to the following Monday, and the ones that hang on Easter. The rules are
// the law's since 1984; earlier years get the same rules.
QList<QDate> colombianHolidays(int year);

} // namespace varnel
