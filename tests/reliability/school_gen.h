#pragma once

#include "tests/reliability/school.h"

#include <rapidcheck.h>

namespace varnel::test {

// Schools of one to four teachers, with what makes a month hard: weeks that start in the
// previous month or end in the next, holidays and working Saturdays, contracts and assignments
// that start or end in the month, inactive contracts, lines of other franchises and weekdays
// that match no day, other processes' novelties that name a subject, subsidy rows already paid.
rc::Gen<School> genSchool();

} // namespace varnel::test
