#include "sqlite_file.h"

#include "host/runtime/exception.h"
#include "host/runtime/system_error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

// 0 when moved, EEXIST when the target is there, another errno otherwise.
int moveIfAbsent(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = errno;
    if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
        return code;
    // A file system without an exclusive rename: a hard link fails just as well on a target
    // that is there.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

QStringList sqliteCompanionFiles(const QString& path) {
    return {path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

NewSqliteFile::NewSqliteFile(const QString& target)
    : m_target(target) {
    const QFileInfo info(target);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX.new"));
    file.setAutoRemove(false);
    if (!file.open())
        throw Exception(QStringLiteral("No se pudo crear un archivo en %1: %2")
                            .arg(info.absolutePath(), file.errorString()),
                        ErrorKind::Io);
    m_buildPath = file.fileName();
    file.close();
    // The temporary file is private; the database gets the permissions SQLite gives a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(m_buildPath).constData(), 0644 & ~mask);
}

NewSqliteFile::~NewSqliteFile() {
    if (m_published)
        return;
    QFile::remove(m_buildPath);
    for (const QString& companion : sqliteCompanionFiles(m_buildPath))
        QFile::remove(companion);
}

bool NewSqliteFile::publish() {
    // A log left beside the file would hold what the file itself lacks.
    for (const QString& companion : sqliteCompanionFiles(m_buildPath))
        if (QFileInfo::exists(companion))
            throw Exception(
                QStringLiteral("La base de datos nueva no quedó completa (%1 sigue ahí)")
                    .arg(QFileInfo(companion).fileName()),
                ErrorKind::Io);
    const int code = moveIfAbsent(QFile::encodeName(m_buildPath), QFile::encodeName(m_target));
    if (code == EEXIST)
        return false;
    if (code != 0)
        throw Exception(QStringLiteral("No se pudo poner la base de datos nueva en su lugar: %1")
                            .arg(systemErrorText(code)),
                        ErrorKind::Io);
    m_published = true;
    return true;
}

} // namespace varnel
