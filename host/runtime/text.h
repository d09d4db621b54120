#pragma once

#include "host/runtime/runtime_export.h"

#include <QString>
#include <QStringList>

namespace varnel {

// Removes characters of code 32 or less at both ends (or one end).
VARNEL_RUNTIME_EXPORT QString trim(const QString& text);
VARNEL_RUNTIME_EXPORT QString trimLeft(const QString& text);
VARNEL_RUNTIME_EXPORT QString trimRight(const QString& text);

// Changes only the letters a to z.
VARNEL_RUNTIME_EXPORT QString upperCase(const QString& text);
// Changes every letter (accented ones included).
VARNEL_RUNTIME_EXPORT QString ansiUpperCase(const QString& text);
VARNEL_RUNTIME_EXPORT QString ansiLowerCase(const QString& text);

// A copy that owns its characters. A module's string constants live in the module's own
// memory, which is gone once the host unloads it; what a library keeps must not point there.
inline QString ownedCopy(const QString& text) {
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}
inline QStringList ownedCopy(const QStringList& texts) {
    QStringList copies;
    copies.reserve(texts.size());
    for (const QString& text : texts)
        copies.append(ownedCopy(text));
    return copies;
}

} // namespace varnel
