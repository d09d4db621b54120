#include "host_main.h"

#include "command_line.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool asksForHelp(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-?", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

// Without a login session (cron, ssh, a service) there is no XDG_RUNTIME_DIR, and Qt warns on
// every start before it takes the folder below; the host takes it itself, when it is safe: the
// user's own and private.
void provideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = ::getpwuid(::geteuid());
    if (!user || !user->pw_name)
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                                                QString::fromLocal8Bit(user->pw_name));
    ::mkdir(folder.constData(), 0700);
    struct stat st = {};
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", folder);
}

} // namespace

namespace varnel {

int hostMain(int argc, char* argv[], const char* version) {
    // The kind of application is fixed before anything of Qt exists: the window commands need
    // widgets, `run` draws them on no screen, the others need none (and no display).
    const char* command = argc > 1 ? argv[1] : "";
    const bool windows = (std::strcmp(command, "gui") == 0 || std::strcmp(command, "run") == 0) &&
                         !asksForHelp(argc, argv);
    if (windows && std::strcmp(command, "run") == 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (windows)
        provideRuntimeFolder();
    std::unique_ptr<QCoreApplication> app = windows
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
    return runCommandLine(QCoreApplication::arguments());
}

} // namespace varnel
