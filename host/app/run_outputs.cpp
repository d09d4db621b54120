/*
 * Turns the file name given to an output option into an absolute path the run may write, or into a
 * one-line reason for refusing it. outputFile() makes the name absolute and hands it to
 * outputProblem(), which looks first at the folder, then at what already bears the name, then at
 * the database's own files. These checks only read the file system, they reserve nothing.
 */
#include "run_outputs.h"

#include "sqlite_file.h"

#include "host/data/sql_dialect.h"
#include "host/runtime/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

// outputFile() leaves the pattern as it is, so this has to come first; with company 7,
// "r-{empresa}.pdf" gives "r-7.pdf".
QString forCompany(const QString& value, qint16 company) {
    return QString(value).replace(kCompanyPattern, QString::number(company));
}

QString canonicalOutputPath(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; the path then stays as given.
    return (folder.isEmpty() ? info.path() : folder) + u'/' + info.fileName();
}

QString outputProblem(const QString& path, const ConnectionSettings& database) {
    const QString folder = QFileInfo(path).path();
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT
                   ? QStringLiteral("no existe la carpeta %1").arg(folder)
                   : QStringLiteral("la carpeta %1: %2").arg(folder, systemErrorText(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 no es una carpeta").arg(folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("no se puede escribir en la carpeta %1: %2")
            .arg(folder, systemErrorText(errno));
    const QByteArray name = QFile::encodeName(path);
    // lstat() looks at a link itself, so a dangling one counts as present; it fails for an absent
    // name, which skips these checks.
    if (::lstat(name.constData(), &st) == 0) {
        // A symbolic link is replaced by the file, never followed.
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("%1 es una carpeta").arg(path);
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return QStringLiteral("%1 no es un archivo común (es un dispositivo, una tubería o un "
                                  "socket)")
                .arg(path);
        if (S_ISREG(st.st_mode) && ::access(name.constData(), W_OK) != 0)
            return QStringLiteral("el archivo %1 es de solo lectura").arg(path);
    }
    if (SqlDialect::forDriver(database.driver).storesInFile()) {
        const QString target = canonicalOutputPath(path);
        const QString db = canonicalOutputPath(QFileInfo(database.database).absoluteFilePath());
        QStringList own{db, db + QStringLiteral("-procesos.lock")};
        own += sqliteCompanionFiles(db);
        struct stat a = {};
        struct stat b = {};
        // Names alone miss a hard link or a symbolic link to the database; stat() follows links,
        // so device and inode show them. The name list in turn covers companions that do not exist
        // yet.
        const bool sameFile = ::stat(name.constData(), &a) == 0 &&
                              ::stat(QFile::encodeName(database.database).constData(), &b) == 0 &&
                              a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (own.contains(target) || sameFile)
            return QStringLiteral("%1 es un archivo de la base de datos").arg(path);
    }
    return {};
}

std::optional<QString> outputFile(const QString& value, const QString& option,
                                  const ConnectionSettings& database, QString* error) {
    // Tested before cleanPath() drops the slash, or "informes/" would pass as a file called
    // informes.
    if (value.isEmpty() || value.endsWith(u'/')) {
        *error = QStringLiteral("--%1 lleva un nombre de archivo").arg(option);
        return std::nullopt;
    }
    const QString path = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
    const QString problem = outputProblem(path, database);
    if (!problem.isEmpty()) {
        *error = QStringLiteral("--%1: %2").arg(option, problem);
        return std::nullopt;
    }
    return path;
}

} // namespace varnel
