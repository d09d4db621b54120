#pragma once

#include <QStringList>

namespace varnel {

// `varnel gui ...`: the suite's window with the process module embedded. `arguments` is the
// whole command line, program name first. Needs a QApplication. Returns 0 when the window was
// closed, 1 when the module could not be loaded, 2 for a usage error.
int runGuiCommand(const QStringList& arguments);

} // namespace varnel
