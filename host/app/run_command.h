#pragma once

#include <QString>
#include <QStringList>

namespace varnel {

// `varnel run ...`: the process without a screen, driven through its window's controls.
// `arguments` is the whole command line, program name first. Needs a QApplication (offscreen).
// Returns 0 "Proceso Terminado Exitosamente", 3 "Proceso Terminado con Errores", 2 a usage or
// input error, 1 a run ended by an error.
int runRunCommand(const QStringList& arguments);

// The command with every option it takes, for `varnel --help`.
QString runCommandSynopsis();

} // namespace varnel
