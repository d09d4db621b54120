/*
 * Cuts text into runs of uniform formatting and writes such runs into a text document. The scanner
 * gathers characters until a tag changes the formatting, closes the run and adjusts a nesting
 * depth for that kind of tag. Line breaks stay inside the runs until the document is filled.
 */
#include "host/report/markup.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace varnel::report {

namespace {

// The tag at `pos` as (kind letter, closing), or kind 0 when there is none.
std::pair<QChar, bool> tagAt(const QString& text, qsizetype pos, qsizetype* length) {
    // The caller has already found "<" at `pos`. `length` is written only on a match: 3 for "<b>",
    // 4 for "</b>".
    const bool closing = pos + 1 < text.size() && text[pos + 1] == u'/';
    const qsizetype letter = pos + (closing ? 2 : 1);
    if (letter + 1 >= text.size() || text[letter + 1] != u'>')
        return {QChar(), false};
    const QChar kind = text[letter].toLower();
    if (kind != u'b' && kind != u'i' && kind != u'u')
        return {QChar(), false};
    *length = letter + 2 - pos;
    return {kind, closing};
}

} // namespace

std::vector<MarkupRun> parseMarkup(const QString& text) {
    std::vector<MarkupRun> runs;
    int bold = 0, italic = 0, underline = 0;
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        runs.push_back({pending, bold > 0, italic > 0, underline > 0});
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            qsizetype length = 0;
            const auto [kind, closing] = tagAt(text, i, &length);
            if (!kind.isNull()) {
                // The gathered text belongs to the formatting before the tag, so it is flushed
                // before the depth changes. In "<b>x<b>y</b>z</b>" the depth goes 1, 2, 1, 0,
                // giving three bold runs that are not merged.
                flush();
                int& depth = kind == u'b' ? bold : kind == u'i' ? italic : underline;
                depth = closing ? std::max(0, depth - 1) : depth + 1;
                // One less than the tag's length, because the loop's own increment takes the last
                // step.
                i += length - 1;
                continue;
            }
        }
        pending += text[i];
    }
    flush();
    return runs;
}

void fillDocument(QTextDocument& document, const std::vector<MarkupRun>& runs,
                  const QTextCharFormat& base) {
    QTextCursor cursor(&document);
    for (const MarkupRun& run : runs) {
        QTextCharFormat format = base;
        // Tags add to the element's own font; they never take its bold or italics away.
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        if (run.italic)
            format.setFontItalic(true);
        if (run.underline)
            format.setFontUnderline(true);
        QString text = run.text;
        // Pairs go first; replacing a lone "\r" before them would turn each "\r\n" into two
        // breaks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        // insertText turns "\n" into a block separator.
        cursor.insertText(text, format);
    }
}

} // namespace varnel::report
