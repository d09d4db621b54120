#pragma once

#include <QString>

namespace varnel {

// Removes characters of code 32 or less at both ends (or one end).
QString trim(const QString& text);
QString trimLeft(const QString& text);
QString trimRight(const QString& text);

// Changes only the letters a to z.
QString upperCase(const QString& text);
// Changes every letter (accented ones included).
QString ansiUpperCase(const QString& text);
QString ansiLowerCase(const QString& text);

} // namespace varnel
