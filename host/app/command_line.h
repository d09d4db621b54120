#pragma once

#include <QStringList>

namespace varnel {

// Chooses the command (`varnel gui`, `varnel run`, `varnel db`) and runs it; answers --help and
// --version. `arguments` is the whole command line, program name first. Returns the exit code.
int runCommandLine(const QStringList& arguments);

} // namespace varnel
