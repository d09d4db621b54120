#include "where_criteria.h"

#include <QRegularExpression>

namespace varnel {

namespace {

// Reads a value at the start of `text`: a quoted one up to its closing quote, or everything up
// to `stop` (all of it when there is no stop). `rest` receives what follows.
bool readValue(const QString& text, const QRegularExpression* stop, QString* value, QString* rest,
               QString* error) {
    if (text.startsWith(u'\'') || text.startsWith(u'"')) {
        const QChar quote = text.front();
        QString out;
        qsizetype i = 1;
        for (;; ++i) {
            if (i >= text.size()) {
                *error =
                    QStringLiteral("a un valor entre comillas le falta la %1 de cierre").arg(quote);
                return false;
            }
            if (text[i] == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    out += quote;
                    ++i;
                    continue;
                }
                break;
            }
            out += text[i];
        }
        *value = out;
        *rest = text.mid(i + 1);
        return true;
    }
    if (stop) {
        const QRegularExpressionMatch m = stop->match(text);
        if (m.hasMatch()) {
            *value = text.left(m.capturedStart()).trimmed();
            *rest = text.mid(m.capturedStart());
            return true;
        }
    }
    *value = text.trimmed();
    rest->clear();
    return true;
}

} // namespace

std::optional<QbeCriterion> parseWhereCondition(const QString& text, QString* error) {
    // Word operators need a blank before them, or "NOMLIKE x" would read as NOM LIKE x.
    static const QRegularExpression head(
        QStringLiteral(
            R"(^([A-Za-z_][A-Za-z0-9_]*)(?:\s*(<>|>=|<=|=|>|<)|\s+(LIKE|BETWEEN)(?=[\s'"]|$))\s*(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression andWord(QStringLiteral(R"(\s+AND\s+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andStart(QStringLiteral(R"(^\s+AND\s+)"),
                                             QRegularExpression::CaseInsensitiveOption);

    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The database's own limits would end the run only after it has begun.
    if (text.size() > kMaxWhereLength)
        return fail(QStringLiteral("--where: una condición tiene %1 caracteres; el límite es %2")
                        .arg(text.size())
                        .arg(kMaxWhereLength));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch m = head.match(trimmed);
    if (!m.hasMatch())
        return fail(
            QStringLiteral("--where \"%1\" no tiene la forma COLUMNA OP VALOR (OP uno de =, "
                           "<>, >, <, >=, <=, LIKE, BETWEEN a AND b)")
                .arg(text));

    QbeCriterion criterion;
    criterion.fieldName = m.captured(1);
    const QString opText = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
    const std::optional<QbeOperator> op = qbeOperatorFromText(opText);
    if (!op)
        return fail(QStringLiteral("--where \"%1\": operador desconocido %2").arg(text, opText));
    criterion.op = *op;

    QString why;
    QString rest;
    const QString valuePart = m.captured(4);
    const bool between = criterion.op == QbeOperator::Between;
    if (!readValue(valuePart, between ? &andWord : nullptr, &criterion.value, &rest, &why))
        return fail(QStringLiteral("--where \"%1\": %2").arg(text, why));
    if (between) {
        const QRegularExpressionMatch a = andStart.match(rest);
        if (!a.hasMatch())
            return fail(
                QStringLiteral("--where \"%1\": BETWEEN lleva dos valores, a AND b").arg(text));
        if (!readValue(rest.mid(a.capturedLength()), nullptr, &criterion.value2, &rest, &why))
            return fail(QStringLiteral("--where \"%1\": %2").arg(text, why));
    }
    if (!rest.trimmed().isEmpty())
        return fail(QStringLiteral("--where \"%1\": sobra texto después del valor: %2")
                        .arg(text, rest.trimmed()));
    // A blank value would set no condition at all and the run would take every teacher.
    if (criterion.value.trimmed().isEmpty() || (between && criterion.value2.trimmed().isEmpty()))
        return fail(QStringLiteral("--where \"%1\": el valor está vacío").arg(text));
    return criterion;
}

} // namespace varnel
