#pragma once

#include <QString>

namespace varnel {

// A new SQLite database built under a temporary name in the target's folder and moved to the
// target only while the target is still absent, so that no other process sees it half made and
// a failure takes away only what this process made.
class NewSqliteFile {
public:
    // Reserves the temporary file; throws Exception of kind Io when the folder takes none.
    explicit NewSqliteFile(const QString& target);
    // Removes the temporary file and SQLite's companions of it unless it was published.
    ~NewSqliteFile();
    NewSqliteFile(const NewSqliteFile&) = delete;
    NewSqliteFile& operator=(const NewSqliteFile&) = delete;

    // Where to build; every connection to it must be closed before publish().
    const QString& buildPath() const { return m_buildPath; }

    // Moves the finished file to the target. False when the target exists by now (it is left
    // as it is); throws Exception of kind Io when the file cannot be moved or is not complete.
    bool publish();

private:
    QString m_target;
    QString m_buildPath;
    bool m_published = false;
};

// SQLite's companions of a database file (write-ahead log, shared memory, rollback journal).
QStringList sqliteCompanionFiles(const QString& path);

} // namespace varnel
