#pragma once

// A hook of test builds only (VARNEL_STATEMENT_FAULTS): no command line or setting reaches it.

#include "data_export.h"

#include <cstdint>

#ifdef VARNEL_STATEMENT_FAULTS

namespace varnel::StatementFaults {

// Counting starts again at each call: the statement numbered n (from 1) that any runner sends
// from now on fails with a DatabaseError instead of reaching the database; 0 fails none.
VARNEL_DATA_EXPORT void failAt(uint64_t n);
// The statements sent since the last failAt, the failed one included.
VARNEL_DATA_EXPORT uint64_t counted();
// Numbers the next statements again from `count` on: an item done again after a failure
// meets the fault where it met it the first time.
VARNEL_DATA_EXPORT void recount(uint64_t count);

} // namespace varnel::StatementFaults

#endif
