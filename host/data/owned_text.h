#pragma once

#include <QString>
#include <QStringList>

namespace varnel::data {

// A copy that owns its characters: a module's string constants live in the module's memory,
// which is gone once the host unloads it, and a plain QString copy would still point there.
inline QString ownedText(const QString& text) {
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

inline QStringList ownedTexts(const QStringList& texts) {
    QStringList copies;
    copies.reserve(texts.size());
    for (const QString& text : texts)
        copies.append(ownedText(text));
    return copies;
}

} // namespace varnel::data
