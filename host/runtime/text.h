#pragma once

#include "host/runtime/runtime_export.h"

#include <QSet>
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

// Keeps each distinct text once, so that the many rows of a long result that repeat a value
// share one copy of it. Once it holds `limit` texts it keeps no more and hands texts back as
// they are: a column of values that never repeat costs no more than itself.
class VARNEL_RUNTIME_EXPORT TextPool {
public:
    explicit TextPool(qsizetype limit = 1024)
        : m_limit(limit) {}
    QString shared(const QString& text);

private:
    qsizetype m_limit;
    QSet<QString> m_texts;
};

} // namespace varnel
