/*
 * Takes, releases and probes a whole-file write lock through Linux open-file-description locks,
 * which belong to the open file, not the process.
 */
#include "host/runtime/file_lock.h"

#include "host/runtime/exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace varnel {

namespace {

struct flock wholeFile(short type) {
    // Zeroing also clears l_pid, which the OFD commands require to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    return lock;
}

} // namespace

FileWriteLock::FileWriteLock(int fd, const QString& what)
    : m_fd(fd) {
    struct flock lock = wholeFile(F_WRLCK);
    int rc = 0;
    do
        rc = fcntl(fd, F_OFD_SETLKW, &lock);
    while (rc == -1 && errno == EINTR);
    if (rc == -1)
        throw Exception(QStringLiteral("No se pudo bloquear el archivo %1: %2")
                            .arg(what, QString::fromLocal8Bit(std::strerror(errno))),
                        ErrorKind::Io);
}

FileWriteLock::~FileWriteLock() {
    struct flock lock = wholeFile(F_UNLCK);
    fcntl(m_fd, F_OFD_SETLK, &lock);
}

bool FileWriteLock::heldElsewhere(int fd) {
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_GETLK, &lock) == -1)
        return false;
    // F_OFD_GETLK rewrites l_type: F_UNLCK means nothing conflicts.
    return lock.l_type != F_UNLCK;
}

} // namespace varnel
