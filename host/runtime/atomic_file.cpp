#include "host/runtime/atomic_file.h"

#include "host/runtime/exception.h"
#include "host/runtime/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;

Exception writeError(const QString& target, int code) {
    return Exception(QStringLiteral("No se pudo escribir el archivo '%1': %2")
                         .arg(target, systemErrorText(code)),
                     ErrorKind::Io);
}

QByteArray temporaryName(const QString& target) {
    const QFileInfo info(target);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix;
    for (int i = 0; i < 8; ++i)
        suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    // Hidden, and named after the target, so that one left by a crash says whose it was.
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                             info.fileName().left(200)) +
           '.' + suffix + ".tmp";
}

// The replaced file's mode, owner and group carry over to the new one.
void keepModeOf(const QString& target, int fd) {
    struct stat st = {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    ::fchmod(fd, st.st_mode & 07777);
    // Only the superuser may give a file away; anyone may keep the group of one of his groups.
    if (::fchown(fd, ::geteuid() == 0 ? st.st_uid : uid_t(-1), st.st_gid) != 0) {
        // The new file stays the writer's own, as any file he writes.
    }
}

} // namespace

AtomicFile::AtomicFile(QString target)
    : m_target(std::move(target)) {
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_tempPath = temporaryName(m_target);
        m_fd = ::open(m_tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt == 100))
            throw writeError(m_target, errno);
    }
    keepModeOf(m_target, m_fd);
    QIODevice::open(QIODevice::WriteOnly);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::fail(int code) {
    if (m_error == 0) {
        m_error = code;
        setErrorString(systemErrorText(code));
    }
}

qint64 AtomicFile::writeData(const char* data, qint64 size) {
    if (m_error != 0 || m_fd < 0)
        return -1;
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize && !flushBuffer())
        return -1;
    return size;
}

bool AtomicFile::flushBuffer() {
    const char* from = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, from, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        from += written;
        left -= written;
    }
    m_buffer.clear();
    return true;
}

void AtomicFile::throwWriteError() const {
    throw writeError(m_target, m_error != 0 ? m_error : EIO);
}

void AtomicFile::commit() {
    if (m_fd < 0)
        throw Exception(QStringLiteral("El archivo '%1' ya se escribió").arg(m_target),
                        ErrorKind::InvalidOperation);
    int code = 0;
    if (m_error != 0 || !flushBuffer())
        code = m_error;
    else if (::fsync(m_fd) != 0)
        code = errno;
    if (code == 0) {
        const int fd = m_fd;
        m_fd = -1;
        // A file system that writes late tells of a full disk only here.
        if (::close(fd) != 0)
            code = errno;
    }
    if (code == 0 && ::rename(m_tempPath.constData(), QFile::encodeName(m_target).constData()) != 0)
        code = errno;
    if (code != 0) {
        discard();
        throw writeError(m_target, code);
    }
    m_tempPath.clear();
    QIODevice::close();
    // The rename itself reaches the disk with the folder; a folder that cannot be synced
    // still holds the file.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFile::writeWhole(const QString& target, const QByteArray& bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

} // namespace varnel
