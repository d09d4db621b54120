#pragma once

#include "host/runtime/runtime_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace varnel {

// An output file that appears whole or not at all. What is written goes to a temporary file in
// the target's folder; commit() checks every write, flushes, syncs the file to the disk and
// renames it over the target (a symbolic link there is replaced, never followed). On any
// failure, and when the writer is destroyed uncommitted, the temporary file is removed and the
// target stays as it was. A new file gets the mode a new file gets (0666 less the umask); a
// replaced one keeps its mode and, where the system allows, its owner and group.
class VARNEL_RUNTIME_EXPORT AtomicFile : public QIODevice {
public:
    // Creates the temporary file, open for writing. Throws Exception(Io) naming the target and
    // the system's reason.
    explicit AtomicFile(QString target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Puts the written file in place of the target. Throws Exception(Io) naming the target and
    // the system's reason ("No hay espacio en el disco") of the first step that failed.
    void commit();
    // Whether a write has failed already (commit() will throw).
    bool failed() const { return m_error != 0; }
    // The error commit() throws for a failed write: "No se pudo escribir el archivo ...".
    [[noreturn]] void throwWriteError() const;

    const QString& target() const { return m_target; }
    bool isSequential() const override { return true; }

    // The whole of `bytes` as the file `target`, as above.
    static void writeWhole(const QString& target, const QByteArray& bytes);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushBuffer();
    void fail(int code);
    void discard() noexcept;

    QString m_target;
    QByteArray m_tempPath;
    int m_fd = -1;
    QByteArray m_buffer;
    int m_error = 0;
};

} // namespace varnel
