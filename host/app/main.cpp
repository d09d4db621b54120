#include "command_line.h"

#include <QApplication>

#include <cstring>
#include <memory>

namespace {

bool asksForHelp(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-?", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    // The kind of application is fixed before anything of Qt exists: the window commands need
    // widgets, `run` draws them on no screen, the others need none (and no display).
    const char* command = argc > 1 ? argv[1] : "";
    const bool windows = (std::strcmp(command, "gui") == 0 || std::strcmp(command, "run") == 0) &&
                         !asksForHelp(argc, argv);
    if (windows && std::strcmp(command, "run") == 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = windows
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    return varnel::runCommandLine(QCoreApplication::arguments());
}
