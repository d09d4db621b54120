#pragma once

#include <QStringList>

namespace varnel {

// `varnel db ...`: `arguments` is the whole command line, program name first.
// Returns kExitSuccess, kExitFailure or kExitUsage.
int runDbCommand(const QStringList& arguments);

} // namespace varnel
