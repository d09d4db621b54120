#include "sql_statement.h"

#include "sql_dialect.h"

#include "host/runtime/exception.h"

#include <QRegularExpression>

namespace varnel {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks the text once; onParam gets each parameter name, the rest is copied to `out`.
template <typename OnParam> void scan(const QString& sql, QString* out, OnParam onParam) {
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto copy = [&](qsizetype from, qsizetype to) {
        if (out)
            out->append(QStringView(sql).mid(from, to - from));
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { // doubled quote inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = std::min(j + 1, n);
            copy(i, end);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            copy(i, j);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            copy(i, j);
            i = j;
        } else if (c == QLatin1Char('$') && i + 1 < n && sql[i + 1] == QLatin1Char('$')) {
            qsizetype j = sql.indexOf(QLatin1String("$$"), i + 2);
            j = j < 0 ? n : j + 2;
            copy(i, j);
            i = j;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { // a cast, "x::text"
                copy(i, i + 2);
                i += 2;
            } else if (i + 1 < n && isNameStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                onParam(sql.mid(i + 1, j - i - 1));
                i = j;
            } else {
                copy(i, i + 1);
                ++i;
            }
        } else {
            copy(i, i + 1);
            ++i;
        }
    }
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
    result.sql.reserve(sql.size());
    scan(sql, &result.sql, [&](const QString& name) {
        result.occurrences << name;
        result.sql.append(QLatin1Char('?'));
    });
    return result;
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
        if (!inSection || dialect.keepsSection(openTag))
            out += text;
        pos = m.capturedEnd();
        const bool isIf = !m.captured(1).isEmpty();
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
    out += sql.mid(pos);
    return out;
}

bool isSqlIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace varnel
