#include "schema_script.h"

#include "host/runtime/exception.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace varnel {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Where code starts at or after `from`: blanks and comments skipped.
qsizetype skipBlanksAndComments(const QString& text, qsizetype from) {
    qsizetype i = from;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text[i] == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The first words of the code at `from`, upper-cased, for telling statement kinds apart.
QStringList leadingWords(const QString& text, qsizetype from, int count) {
    QStringList words;
    qsizetype i = from;
    while (words.size() < count) {
        i = skipBlanksAndComments(text, i);
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        if (i == start)
            break;
        words.append(text.mid(start, i - start).toUpper());
    }
    return words;
}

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

// The offset just past a quoted text or dollar-quoted body that starts at `i`, or `i` when
// none starts there.
qsizetype skipQuoted(const QString& text, qsizetype i, SqlDialect::Kind dialect) {
    const qsizetype n = text.size();
    const QChar c = text[i];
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
    if (c == u'$' && dialect == SqlDialect::Kind::Postgres) {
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

void append(QList<SchemaStatement>& out, const QString& text, qsizetype start, qsizetype end,
            const LineIndex& lines) {
    const QString sql = text.mid(start, end - start).trimmed();
    if (!sql.isEmpty())
        out.append({sql, lines.lineAt(start)});
}

QList<SchemaStatement> splitBatches(const QString& script) {
    static const QRegularExpression go(QStringLiteral(R"(^[ \t]*GO[ \t]*\r?$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
    QList<SchemaStatement> out;
    const LineIndex lines(script);
    qsizetype from = 0;
    auto it = go.globalMatch(script);
    while (true) {
        const bool more = it.hasNext();
        const qsizetype end = more ? it.next().capturedStart() : script.size();
        const qsizetype start = skipBlanksAndComments(script, from);
        if (start < end)
            append(out, script, start, end, lines);
        if (!more)
            break;
        from = script.indexOf(u'\n', end);
        if (from < 0)
            break;
    }
    return out;
}

} // namespace

QList<SchemaStatement> splitSchemaScript(const QString& script, SqlDialect::Kind dialect) {
    if (dialect == SqlDialect::Kind::SqlServer)
        return splitBatches(script);

    static const QRegularExpression slashLine(QStringLiteral(R"(^[ \t]*/[ \t]*\r?$)"),
                                              QRegularExpression::MultilineOption);
    QList<SchemaStatement> out;
    const LineIndex lines(script);
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (true) {
        const qsizetype start = skipBlanksAndComments(script, i);
        if (start >= n)
            break;

        if (dialect == SqlDialect::Kind::Oracle && isPlSqlBlock(script, start)) {
            const auto match = slashLine.match(script, start);
            const qsizetype end = match.hasMatch() ? match.capturedStart() : n;
            append(out, script, start, end, lines);
            i = match.hasMatch() ? match.capturedEnd() : n;
            continue;
        }

        // BEGIN opens a compound body only inside a CREATE (a trigger's, or an atomic function
        // body); CASE always pairs with an END.
        const bool inCreate = leadingWords(script, start, 1).value(0) == u"CREATE";
        int depth = 0;
        qsizetype j = start;
        qsizetype end = n;
        while (j < n) {
            const QChar c = script[j];
            if ((c == u'-' && j + 1 < n && script[j + 1] == u'-') ||
                (c == u'/' && j + 1 < n && script[j + 1] == u'*')) {
                j = skipBlanksAndComments(script, j);
                continue;
            }
            const qsizetype past = skipQuoted(script, j, dialect);
            if (past != j) {
                j = past;
                continue;
            }
            if (isWordChar(c)) {
                const qsizetype wordStart = j;
                while (j < n && isWordChar(script[j]))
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
        i = end + 1;
    }
    return out;
}

QList<SchemaObject> createdObjects(const QList<SchemaStatement>& statements) {
    static const QRegularExpression create(
        QStringLiteral(
            R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(TABLE|SEQUENCE|FUNCTION)\s+(?:IF\s+NOT\s+EXISTS\s+)?)"
            R"(([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<SchemaObject> objects;
    for (const SchemaStatement& statement : statements) {
        const auto match = create.match(statement.sql);
        if (!match.hasMatch())
            continue;
        const QString kind = match.captured(1).toUpper();
        const SchemaObject::Type type = kind == u"TABLE"      ? SchemaObject::Type::Table
                                        : kind == u"SEQUENCE" ? SchemaObject::Type::Sequence
                                                              : SchemaObject::Type::Function;
        objects.append({type, match.captured(2).toUpper()});
    }
    return objects;
}

QString schemaScriptName(SqlDialect::Kind dialect) {
    switch (dialect) {
    case SqlDialect::Kind::Sqlite:
        return QStringLiteral("sqlite.sql");
    case SqlDialect::Kind::Postgres:
        return QStringLiteral("postgresql.sql");
    case SqlDialect::Kind::SqlServer:
        return QStringLiteral("mssql.sql");
    case SqlDialect::Kind::Oracle:
        return QStringLiteral("oracle.sql");
    }
    return {};
}

QString schemaScriptText(SqlDialect::Kind dialect) {
    QFile file(QStringLiteral(":/varnel/schema/") + schemaScriptName(dialect));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The schema script %1 is not embedded in this build")
                            .arg(schemaScriptName(dialect)),
                        ErrorKind::NotFound);
    return QString::fromUtf8(file.readAll());
}

} // namespace varnel
