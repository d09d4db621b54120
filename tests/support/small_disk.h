#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace varnel::test {

// A file system of its own for the cases that need a full disk or a read-only folder: a small
// tmpfs mounted over a temporary folder, unmounted by the destructor. Only the superuser may
// mount one; elsewhere available() is false and why() says so, for the test to skip.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes)
        : m_options(QByteArray("size=") + QByteArray::number(kilobytes) + "k,mode=0777") {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        if (::geteuid() != 0) {
            m_why = QStringLiteral("a full disk or a read-only folder needs a file system of its "
                                   "own, and only the superuser may mount one");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    m_options.constData()) != 0) {
            m_why = QStringLiteral("mounting a tmpfs failed: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return m_mounted; }
    const QString& why() const { return m_why; }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Writes a file of that name until the disk has no block left.
    void fill(const QString& name = QStringLiteral("relleno")) const {
        const int fd = ::open(QFile::encodeName(path(name)).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const QByteArray block(512, 'x');
        while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    // From now on nothing can be written there, by any account.
    bool makeReadOnly() const {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, m_options.constData()) == 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_options;
    QString m_why;
    bool m_mounted = false;
};

} // namespace varnel::test
