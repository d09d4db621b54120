/*
 * Trims texts, changes their case and shares repeated ones. The trim functions agree on what is
 * blank through isBlank, and the two ansi functions hand their mapping to mapCodePoints, while
 * upperCase works on plain units. The functions leave their argument as it is; only TextPool keeps
 * state between calls.
 */
#include "text.h"

namespace varnel {

namespace {

// Covers tab, line breaks and the other control characters as well as the space, but not the
// no-break space (160).
bool isBlank(QChar c) {
    return c.unicode() <= 32;
}

// Maps every code point (surrogate pairs included) with the simple case mapping, so the length
// stays the same (the German sharp s stays as it is).
template <typename Map> QString mapCodePoints(const QString& text, Map map) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair is mapped as one code point and its low half skipped; an unpaired surrogate goes
        // through the other branch as a single unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, text.at(i + 1)));
            if (QChar::requiresSurrogates(mapped)) {
                result += QChar(QChar::highSurrogate(mapped));
                result += QChar(QChar::lowSurrogate(mapped));
            } else {
                result += QChar(static_cast<char16_t>(mapped));
            }
            ++i;
        } else {
            const char32_t mapped = map(c.unicode());
            if (QChar::requiresSurrogates(mapped)) // never for a BMP letter, kept for safety
                result += c;
            else
                result += QChar(static_cast<char16_t>(mapped));
        }
    }
    return result;
}

} // namespace

QString trim(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    // A text of blanks only ends with begin == end and gives an empty text. With nothing to cut,
    // the same shared text is returned without a copy.
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

QString trimLeft(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && isBlank(text.at(begin)))
        ++begin;
    return begin == 0 ? text : text.mid(begin);
}

QString trimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return end == text.size() ? text : text.left(end);
}

QString upperCase(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QString ansiUpperCase(const QString& text) {
    return mapCodePoints(text, [](char32_t c) { return QChar::toUpper(c); });
}

QString ansiLowerCase(const QString& text) {
    return mapCodePoints(text, [](char32_t c) { return QChar::toLower(c); });
}

QString TextPool::shared(const QString& text) {
    const auto it = m_texts.constFind(text);
    if (it != m_texts.constEnd())
        return *it;
    // A full pool still finds the texts it already holds; only new ones are turned away.
    if (m_texts.size() < m_limit)
        m_texts.insert(text);
    return text;
}

} // namespace varnel
