#pragma once

#include "host/runtime/runtime_export.h"

#include <QString>

namespace varnel {

// The system's reason for an errno value, in Spanish for the ones a user meets writing files
// (a full disk, a read-only folder, a missing path ...), else the C library's own text.
VARNEL_RUNTIME_EXPORT QString systemErrorText(int code);

} // namespace varnel
