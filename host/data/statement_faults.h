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
// Counts `n` statements that a runner did not send because something stood in for them (a
// teacher's working set): a fault meant for one of them fails the call instead. Numbering
// goes on as if they had been sent.
VARNEL_DATA_EXPORT void standIn(uint64_t n);

// The statements of batches (StatementRunner::runBatch) are numbered apart, from 1 at each
// call: the one numbered n fails; 0 fails none. They are not counted above.
VARNEL_DATA_EXPORT void failInBatchAt(uint64_t n);
VARNEL_DATA_EXPORT uint64_t countedInBatch();

} // namespace varnel::StatementFaults

#endif
