/*
 * Reads SQL character by character to tell code from quoted text and comments, without parsing or
 * validating it. On that basis it finds colon parameters, writes them as positional markers and
 * cuts scripts into statements; dialect sections are resolved by pattern instead. The skip helpers
 * return the offset past what they recognise, or the offset they were given when nothing starts
 * there, and scan and splitSqlScript move forward by comparing the two. A quote or block comment
 * left open runs to the end of the text.
 */
#include "sql_statement.h"

#include "sql_dialect.h"

#include "host/runtime/exception.h"

#include <QRegularExpression>

#include <algorithm>

namespace varnel {

namespace {

// Letters of any script count here, so a parameter such as :AÑO is read whole. isSqlIdentifier is
// narrower and takes ASCII letters alone.
bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The offset just past a comment that starts at `i`, or `i` when none starts there.
qsizetype skipComment(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    if (i + 1 >= n)
        return i;
    if (text[i] == u'-' && text[i + 1] == u'-') {
        // The offset is that of the line break, not past it, so the break is still there for the
        // caller to copy or skip as a blank.
        const qsizetype end = text.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (text[i] == u'/' && text[i + 1] == u'*') {
        const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// The offset just past a quoted text or identifier, or a dollar-quoted body ($$ or $tag$),
// that starts at `i`; `i` when none starts there.
qsizetype skipQuoted(const QString& text, qsizetype i, bool dollarQuotes) {
    const qsizetype n = text.size();
    const QChar c = text[i];
    // For 'a''b' at offset 0 the result is 6: the doubled quote is stepped over as a pair and the
    // last one closes the text.
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (text[j] == c) {
                if (j + 1 < n && text[j + 1] == c) { // doubled quote inside
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'$' && dollarQuotes) {
        // \G ties the match to offset i; without it the pattern would find a delimiter further on.
        // A body ends at the very delimiter that opened it, so $$ inside $body$ is plain text. A
        // marker like $1 does not match, since a tag cannot start with a digit.
        static const QRegularExpression tag(QStringLiteral(R"(\G\$([A-Za-z_][A-Za-z0-9_]*)?\$)"));
        const auto match = tag.match(text, i);
        if (match.hasMatch()) {
            const QString delimiter = match.captured(0);
            const qsizetype end = text.indexOf(delimiter, i + delimiter.size());
            return end < 0 ? n : end + delimiter.size();
        }
    }
    return i;
}

// Where code starts at or after `from`: blanks and comments skipped.
qsizetype skipBlanksAndComments(const QString& text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype past = skipComment(text, i);
        if (past == i)
            break;
        i = past;
    }
    return i;
}

// Walks the text once; onParam gets each parameter name, the rest is copied to `out`.
template <typename OnParam> void scan(const QString& sql, QString* out, OnParam onParam) {
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // sqlParamNames passes no output, as it wants the names alone.
    const auto copy = [&](qsizetype from, qsizetype to) {
        if (out)
            out->append(QStringView(sql).mid(from, to - from));
    };
    while (i < n) {
        const QChar c = sql[i];
        // Quotes and comments are tried before the colon, so a colon inside either is copied as
        // text and not taken for a parameter.
        qsizetype past = skipQuoted(sql, i, true);
        if (past == i)
            past = skipComment(sql, i);
        if (past != i) {
            copy(i, past);
            i = past;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { // a cast, "x::text"
                // Both colons go at once; taken singly, the second one in "x::text" would start a
                // parameter named text.
                copy(i, i + 2);
                i += 2;
            } else if (i + 1 < n && isNameStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                // The name goes out without its colon, and nothing is copied for it: the callback
                // decides what stands in its place.
                onParam(sql.mid(i + 1, j - i - 1));
                i = j;
            } else {
                // A colon before anything but a letter or underscore, as in ":=", is ordinary
                // text.
                copy(i, i + 1);
                ++i;
            }
        } else {
            copy(i, i + 1);
            ++i;
        }
    }
}

// The first words of the code at `from`, upper-cased, for telling statement kinds apart.
QStringList leadingWords(const QString& text, qsizetype from, int count) {
    // May return fewer words than asked for, since it stops at the first character that is neither
    // blank, comment nor name: "CREATE TABLE T(" gives three words for a count of five.
    QStringList words;
    qsizetype i = from;
    while (words.size() < count) {
        i = skipBlanksAndComments(text, i);
        const qsizetype start = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        if (i == start)
            break;
        words.append(text.mid(start, i - start).toUpper());
    }
    return words;
}

// Five words are enough for the longest prefix handled, CREATE OR REPLACE EDITIONABLE TRIGGER. The
// optional words are removed in that order until the kind of object comes first.
bool isPlSqlBlock(const QString& text, qsizetype from) {
    QStringList words = leadingWords(text, from, 5);
    if (words.isEmpty())
        return false;
    if (words.front() == u"BEGIN" || words.front() == u"DECLARE")
        return true;
    if (words.front() != u"CREATE")
        return false;
    words.removeFirst();
    if (words.size() >= 2 && words[0] == u"OR" && words[1] == u"REPLACE")
        words.remove(0, 2);
    if (!words.isEmpty() && (words.front() == u"EDITIONABLE" || words.front() == u"NONEDITIONABLE"))
        words.removeFirst();
    static const QStringList blocks = {QStringLiteral("TRIGGER"), QStringLiteral("FUNCTION"),
                                       QStringLiteral("PROCEDURE"), QStringLiteral("PACKAGE"),
                                       QStringLiteral("TYPE")};
    return !words.isEmpty() && blocks.contains(words.front());
}

class LineIndex {
public:
    explicit LineIndex(const QString& text) {
        m_starts.append(0);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\n')
                m_starts.append(i + 1);
    }
    int lineAt(qsizetype offset) const {
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin());
    }

private:
    QList<qsizetype> m_starts;
};

// The line reported is that of `start`, so callers first move it past blanks and comments to the
// first character of code.
void append(QList<SqlScriptStatement>& out, const QString& text, qsizetype start, qsizetype end,
            const LineIndex& lines) {
    const QString sql = text.mid(start, end - start).trimmed();
    if (!sql.isEmpty())
        out.append({sql, lines.lineAt(start)});
}

QList<SqlScriptStatement> splitBatches(const QString& script) {
    static const QRegularExpression go(QStringLiteral(R"(^[ \t]*GO[ \t]*\r?$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
    QList<SqlScriptStatement> out;
    const LineIndex lines(script);
    qsizetype from = 0;
    auto it = go.globalMatch(script);
    while (true) {
        const bool more = it.hasNext();
        const qsizetype end = more ? it.next().capturedStart() : script.size();
        const qsizetype start = skipBlanksAndComments(script, from);
        // A batch of nothing but blanks and comments fails this test, because the skipping reaches
        // or passes the GO line that ends it.
        if (start < end)
            append(out, script, start, end, lines);
        if (!more)
            break;
        // Goes on after the line break of the GO line; without one, GO was the last line of the
        // script.
        from = script.indexOf(u'\n', end);
        if (from < 0)
            break;
    }
    return out;
}

} // namespace

QStringList sqlParamNames(const QString& sql) {
    QStringList names;
    scan(sql, nullptr, [&](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    return names;
}

PositionalStatement toPositional(const QString& sql) {
    PositionalStatement result;
    // The result is no longer than the source: a parameter takes at least two characters and its
    // marker one.
    result.sql.reserve(sql.size());
    scan(sql, &result.sql, [&](const QString& name) {
        result.occurrences << name;
        result.sql.append(QLatin1Char('?'));
    });
    return result;
}

// "A = ? AND B = '?'" becomes "A = $1 AND B = '?'" with a count of 1. A doubled quote inside a
// text closes it and opens it again at once, so it needs no case of its own.
QString numberedMarkers(const QString& sql, int* count) {
    QString text;
    text.reserve(sql.size() + 16);
    QChar quote;
    *count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            text += u'$' + QString::number(++*count);
            continue;
        }
        text += c;
    }
    return text;
}

QString resolveDialectSections(const QString& sql, const SqlDialect& dialect) {
    static const QRegularExpression marker(QStringLiteral("\\{\\s*(?:IF\\s+(\\w+)|FI)\\s*\\}"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype pos = 0;
    QString openTag;
    bool inSection = false;
    auto it = marker.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString text = sql.mid(pos, m.capturedStart() - pos);
        // The text before a marker belongs to the section that the previous marker opened, or to
        // none, so it is judged by the old state before that state is updated.
        if (!inSection || dialect.keepsSection(openTag))
            out += text;
        pos = m.capturedEnd();
        const bool isIf = !m.captured(1).isEmpty();
        // One test finds both errors: an IF while a section is open, and a FI while none is.
        // Sections therefore do not nest.
        if (isIf == inSection)
            throw Exception(isIf ? QStringLiteral("Sección {IF %1} dentro de otra sección sin {fi}")
                                       .arg(m.captured(1))
                                 : QStringLiteral("{fi} sin su {IF ...} en la sentencia"));
        inSection = isIf;
        openTag = m.captured(1);
    }
    if (inSection)
        throw Exception(
            QStringLiteral("Falta {fi} de la sección {IF %1} en la sentencia").arg(openTag));
    // Text after the last marker lies outside any section, as the check above has made sure.
    out += sql.mid(pos);
    return out;
}

QList<SqlScriptStatement> splitSqlScript(const QString& script, const SqlDialect& dialect) {
    const SqlScriptSyntax syntax = dialect.traits().scriptSyntax;
    if (syntax.goBatches)
        return splitBatches(script);

    static const QRegularExpression slashLine(QStringLiteral(R"(^[ \t]*/[ \t]*\r?$)"),
                                              QRegularExpression::MultilineOption);
    QList<SqlScriptStatement> out;
    const LineIndex lines(script);
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (true) {
        const qsizetype start = skipBlanksAndComments(script, i);
        if (start >= n)
            break;

        // The semicolons inside a PL/SQL block belong to it, so it is taken whole up to the slash
        // line, or to the end of the script when there is none.
        if (syntax.slashEndsBlocks && isPlSqlBlock(script, start)) {
            const auto match = slashLine.match(script, start);
            const qsizetype end = match.hasMatch() ? match.capturedStart() : n;
            append(out, script, start, end, lines);
            i = match.hasMatch() ? match.capturedEnd() : n;
            continue;
        }

        // BEGIN opens a compound body only inside a CREATE (a trigger's, or an atomic function
        // body); CASE always pairs with an END.
        const bool inCreate = leadingWords(script, start, 1).value(0) == u"CREATE";
        // In "CREATE TRIGGER ... BEGIN UPDATE ...; END;" BEGIN raises the depth to 1, the inner
        // semicolon is passed over, END brings it back to 0 and the last semicolon ends the
        // statement.
        int depth = 0;
        qsizetype j = start;
        qsizetype end = n;
        while (j < n) {
            const QChar c = script[j];
            qsizetype past = skipComment(script, j);
            if (past == j)
                past = skipQuoted(script, j, syntax.dollarQuotes);
            if (past != j) {
                j = past;
                continue;
            }
            if (isNameChar(c)) {
                // Words are read whole, so that WEEKEND does not count as END. An END at depth 0
                // is ignored and the depth cannot go negative.
                const qsizetype wordStart = j;
                while (j < n && isNameChar(script[j]))
                    ++j;
                const QString word = script.mid(wordStart, j - wordStart).toUpper();
                if (word == u"CASE" || (word == u"BEGIN" && inCreate))
                    ++depth;
                else if (word == u"END" && depth > 0)
                    --depth;
                continue;
            }
            if (c == u';' && depth == 0) {
                end = j;
                break;
            }
            ++j;
        }
        append(out, script, start, end, lines);
        // Steps over the semicolon. When none was found `end` is the script's size, and the next
        // turn leaves the loop.
        i = end + 1;
    }
    return out;
}

bool isSqlIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace varnel
