#pragma once

#include "runtime_export.h"

#include <QString>

namespace varnel {

// An open-file-description write lock on the whole file behind an open descriptor, held while
// one of the suite's writers writes, so that another opener (in this process as well) can tell
// that the file is in use. Waits for another holder to let go. Released by the destructor.
class VARNEL_RUNTIME_EXPORT FileWriteLock {
public:
    // Throws Exception(Io) naming `what` when the lock cannot be taken.
    FileWriteLock(int fd, const QString& what);
    ~FileWriteLock();
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    // Whether a lock that another open file description holds (an OFD lock, or a record lock
    // of another process) covers any part of the file behind fd. False where the system cannot
    // tell.
    static bool heldElsewhere(int fd);

private:
    int m_fd;
};

} // namespace varnel
