// A second process for the tests of the counters and the in-use check.
//   keys_helper numbers DRIVER SERVER DATABASE USER COUNT COMPANY TABLE COLUMN
//     connects (password from VARNEL_HELPER_PASSWORD), prints "ready", waits for a line on
//     standard input, asks COUNT numbers from GenerarRMT and prints them, one a line, then
//     "elapsed_us N".
//   keys_helper reserve PATH COUNT | reserve PREFIX EXT COUNT
//     prints "ready", waits for a line on standard input, reserves COUNT numbered names with
//     ReservarSecuenciaArchivo (the numbered form, or the drawn form with an extension) and
//     prints them, one a line.
//   keys_helper hold lock|open FILE...
//     opens every file for reading and writing (with "lock" also taking the writers' lock),
//     prints "ready" and holds them until standard input closes.
#include "gnlibre/flags.h"
#include "gnlibre/keysequence.h"

#include "host/data/database.h"
#include "host/runtime/exception.h"
#include "host/runtime/file_lock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

int numbers(const QStringList& a) {
    if (a.size() != 10)
        return 2;
    varnel::ConnectionSettings settings;
    settings.driver = a[2];
    settings.server = a[3];
    settings.database = a[4];
    settings.user = a[5];
    settings.password = qEnvironmentVariable("VARNEL_HELPER_PASSWORD");
    const int count = a[6].toInt();
    const std::vector<varnel::Variant> request = {varnel::Variant(int32_t(a[7].toInt())),
                                                  varnel::Variant(a[8]), varnel::Variant(a[9])};

    varnel::SDatabase db;
    db.setConnectionSettings(settings);
    db.open();
    varnel::GnKeySequence keys;
    keys.setLibraryConnection(&db);

    std::cout << "ready" << std::endl;
    std::string go;
    if (!std::getline(std::cin, go))
        return 3;

    std::vector<int32_t> got;
    got.reserve(size_t(count));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        got.push_back(keys.GenerarRMT(request));
    const qint64 elapsed = timer.nsecsElapsed() / 1000;
    for (const int32_t n : got)
        std::cout << n << '\n';
    std::cout << "elapsed_us " << elapsed << std::endl;
    return 0;
}

int reserve(const QStringList& a) {
    if (a.size() != 4 && a.size() != 5)
        return 2;
    const int count = a.constLast().toInt();
    std::cout << "ready" << std::endl;
    std::string go;
    if (!std::getline(std::cin, go))
        return 3;
    std::vector<QString> got;
    for (int i = 0; i < count; ++i) {
        if (a.size() == 4) {
            got.push_back(varnel::GnFlags::ReservarSecuenciaArchivo(a[2]));
        } else {
            QString name;
            varnel::GnFlags::ReservarSecuenciaArchivo(a[2], a[3], name);
            got.push_back(name);
        }
    }
    for (const QString& name : got)
        std::cout << name.toStdString() << '\n';
    std::cout << std::flush;
    return 0;
}

int hold(const QStringList& a) {
    if (a.size() < 4)
        return 2;
    const bool lock = a[2] == QLatin1String("lock");
    std::vector<int> fds;
    std::vector<std::unique_ptr<varnel::FileWriteLock>> locks;
    for (int i = 3; i < a.size(); ++i) {
        const int fd = ::open(QFile::encodeName(a[i]).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "cannot open " << a[i].toStdString() << std::endl;
            return 4;
        }
        fds.push_back(fd);
        if (lock)
            locks.push_back(std::make_unique<varnel::FileWriteLock>(fd, a[i]));
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    locks.clear();
    for (const int fd : fds)
        ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.size() > 1 && a[1] == QLatin1String("numbers"))
            return numbers(a);
        if (a.size() > 1 && a[1] == QLatin1String("hold"))
            return hold(a);
        if (a.size() > 1 && a[1] == QLatin1String("reserve"))
            return reserve(a);
    } catch (const varnel::Exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cerr << "usage: keys_helper numbers ... | reserve ... | hold lock|open FILE..."
              << std::endl;
    return 2;
}
