#pragma once

#include "tests/reliability/school.h"

#include <rapidcheck.h>

#include <functional>
#include <string>

namespace varnel::test {

// Schools of one to four teachers, with what makes a month hard: weeks that start in the
// previous month or end in the next, holidays and working Saturdays, contracts and assignments
// that start or end in the month, inactive contracts, lines of other franchises and weekdays
// that match no day, other processes' novelties that name a subject, subsidy rows already paid.
rc::Gen<School> genSchool();

// Runs `check` on `count` generated schools (RC_PARAMS="max_success=N" asks for another number
// in a longer local run), prints rapidcheck's outcome and the time it took under `name`, and
// fails the current test with the smallest failing school.
void checkGeneratedSchools(const std::string& name, int count,
                           const std::function<void(const School&)>& check);

} // namespace varnel::test
