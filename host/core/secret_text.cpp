/*
 * Masks a secret in debug output, showing only whether it is empty.
 */
#include "secret_text.h"

#include <QDebug>

namespace varnel {

QDebug operator<<(QDebug stream, const SecretText& secret) {
    QDebugStateSaver saver(stream);
    stream.nospace() << (secret.isEmpty() ? "SecretText()" : "SecretText(***)");
    return stream;
}

} // namespace varnel
