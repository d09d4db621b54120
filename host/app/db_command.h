#pragma once

#include <QString>
#include <QStringList>

namespace varnel {

// `varnel db ...`: `arguments` is the whole command line, program name first.
// Returns kExitSuccess, kExitFailure or kExitUsage.
int runDbCommand(const QStringList& arguments);

// The command with every option it takes, for `varnel --help`.
QString dbCommandSynopsis();

} // namespace varnel
