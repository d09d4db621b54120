#include "command_line.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    // Commands with windows (gui) will need a QApplication instead; choose it from argv[1]
    // before anything is constructed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    return varnel::runCommandLine(QCoreApplication::arguments());
}
