/*
 * Turns a list of criteria on declared fields into one SQL condition whose values travel as bound
 * parameters. buildQbeCondition resolves each criterion to its field, drops the blank ones,
 * converts the typed text to the field's type and adds a term with its placeholder; the terms are
 * then joined. The operator table serves both the text shown for an operator and the reading of
 * that text back. No state is kept between calls, and a refused value throws, so a caller gets a
 * whole condition or none.
 */
#include "qbe_criteria.h"

#include "host/data/sql_statement.h"

#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_text.h"
#include "host/runtime/text.h"

#include <array>

namespace varnel {

namespace {

struct OperatorName {
    QbeOperator op;
    const char* text;    // as the dialog shows it
    const char* english; // as a command line may write it
};

// The order here is the order qbeOperators() returns and the dialog lists; clearing a dialog row
// selects index 0, which is Equals. The array size is written out, so a new operator needs the
// count raised as well. The shown texts hold accented letters and are read as UTF-8.
const std::array<OperatorName, 11> kOperators = {{
    {QbeOperator::Equals, "=", "equals"},
    {QbeOperator::Differs, "<>", "differs"},
    {QbeOperator::Greater, ">", "greater"},
    {QbeOperator::Less, "<", "less"},
    {QbeOperator::GreaterOrEqual, ">=", "greaterorequal"},
    {QbeOperator::LessOrEqual, "<=", "lessorequal"},
    {QbeOperator::Between, "entre", "between"},
    {QbeOperator::BeginsWith, "comienza con", "begins"},
    {QbeOperator::Contains, "contiene", "contains"},
    {QbeOperator::Like, "como", "like"},
    {QbeOperator::IsEmpty, "vacío", "empty"},
}};

bool isTextKind(QbeValueKind kind) {
    return kind == QbeValueKind::Text || kind == QbeValueKind::FixedText;
}

// Being noreturn, it lets convert() end a path here without a value. The two-argument arg() fills
// both places in one pass, so a typed value that contains "%2" is quoted as it stands.
[[noreturn]] void refuse(const QbeField& field, const QString& value) {
    throw ConversionError(QStringLiteral("El valor [%1] no es válido para el campo %2.")
                              .arg(value, field.displayLabel));
}

// Text keeps its blanks, and fixed-width text loses the trailing ones. The case chosen here must
// match the SQL functions buildQbeCondition puts around the column.
Variant convert(const QbeField& field, const QString& text, bool upperCase) {
    switch (field.kind) {
    case QbeValueKind::Text:
        return Variant(upperCase ? ansiUpperCase(text) : text);
    case QbeValueKind::FixedText: {
        const QString value = trimRight(text);
        return Variant(upperCase ? ansiUpperCase(value) : value);
    }
    case QbeValueKind::Integer: {
        const auto v = tryStrToInt64(trim(text));
        if (!v)
            refuse(field, text);
        // With a range of -32768 to 32767 the text "40000" is refused; with both bounds 0 no range
        // is checked and it passes.
        if (field.minimum != 0 || field.maximum != 0)
            if (*v < field.minimum || *v > field.maximum)
                refuse(field, text);
        return Variant(static_cast<int64_t>(*v));
    }
    case QbeValueKind::Float: {
        const auto v = tryStrToFloat(text);
        if (!v)
            refuse(field, text);
        return Variant(*v);
    }
    case QbeValueKind::DateTime: {
        const auto v = tryStrToDate(trim(text));
        if (!v)
            refuse(field, text);
        return Variant::fromDate(*v);
    }
    case QbeValueKind::Boolean: {
        const QString t = ansiUpperCase(trim(text));
        for (const char* yes : {"S", "SI", "SÍ", "TRUE", "1", "Y", "YES"})
            if (t == QString::fromUtf8(yes))
                return Variant(true);
        for (const char* no : {"N", "NO", "FALSE", "0"})
            if (t == QLatin1String(no))
                return Variant(false);
        // Text in neither list is an error and is not taken as false.
        refuse(field, text);
    }
    }
    // Each case above returns or throws, so this is reached only by a kind outside the enum.
    refuse(field, text);
}

// LIKE patterns take the user's % and _ literally.
QString escapeLike(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // The escape character needs escaping too, or it would swallow the character after it:
        // "5%_a!" becomes "5!%!_a!!".
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

// A user's own pattern keeps % and _ as wildcards; only the escape character is literal.
QString escapeLikeEscape(const QString& value) {
    QString out = value;
    // "A!%" becomes "A!!%", a literal exclamation mark followed by a wildcard. Left alone, "!%"
    // would mean a literal percent sign.
    out.replace(QLatin1Char('!'), QStringLiteral("!!"));
    return out;
}

} // namespace

QString qbeOperatorText(QbeOperator op) {
    for (const auto& o : kOperators)
        if (o.op == op)
            return QString::fromUtf8(o.text);
    // An operator missing from the table gives a null string.
    return QString();
}

std::optional<QbeOperator> qbeOperatorFromText(const QString& text) {
    const QString t = trim(text);
    for (const auto& o : kOperators)
        if (t.compare(QString::fromUtf8(o.text), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String(o.english), Qt::CaseInsensitive) == 0)
            return o.op;
    return std::nullopt;
}

QList<QbeOperator> qbeOperators() {
    QList<QbeOperator> result;
    for (const auto& o : kOperators)
        result.append(o.op);
    return result;
}

QbeCondition buildQbeCondition(const QList<QbeField>& fields, const QList<QbeCriterion>& criteria,
                               bool upperCase) {
    QbeCondition condition;
    QStringList terms;

    const QbeField* field = nullptr;
    // Numbers the parameter from the values already bound, so the first is QBE1. The three lists
    // grow together, and the same index in each describes one parameter. It reads `field` by
    // reference, so the loop must have resolved the field before calling it. The argument is
    // converted before the call, so a refused value binds nothing.
    auto bind = [&condition, &field](const Variant& value) {
        const QString name = QStringLiteral("QBE%1").arg(condition.values.size() + 1);
        condition.parameterNames.append(name);
        condition.values.append(value);
        condition.valueFields.append(field->name);
        return QLatin1Char(':') + name;
    };

    for (const QbeCriterion& c : criteria) {
        field = nullptr;
        for (const QbeField& f : fields)
            if (f.name.compare(c.fieldName, Qt::CaseInsensitive) == 0)
                field = &f;
        if (!field)
            throw Exception(
                QStringLiteral("El campo %1 no existe en la consulta.").arg(c.fieldName),
                ErrorKind::NotFound);
        // Only our own declared field names reach the statement text.
        if (!isSqlIdentifier(field->name))
            throw Exception(
                QStringLiteral("El campo %1 no se puede consultar.").arg(field->displayLabel),
                ErrorKind::InvalidOperation);

        // The declared spelling goes into the statement, not the one the criterion used.
        const QString column = field->name;
        const bool text = isTextKind(field->kind);

        // Comes before the blank test, which would otherwise drop this operator for having no
        // value. A text column counts as empty when it holds NULL or only blanks; no parameter is
        // bound.
        if (c.op == QbeOperator::IsEmpty) {
            terms.append(text ? QStringLiteral("(%1 IS NULL OR RTRIM(%1) = '')").arg(column)
                              : QStringLiteral("%1 IS NULL").arg(column));
            continue;
        }

        // SQLite would end a LIKE pattern at the first NUL and match on what comes before.
        if (c.value.contains(QChar(0)) || c.value2.contains(QChar(0)))
            throw ConversionError(QStringLiteral("El valor del campo %1 contiene un carácter nulo.")
                                      .arg(field->displayLabel));

        const bool blank1 = trim(c.value).isEmpty();
        const bool blank2 = trim(c.value2).isEmpty();
        if (c.op == QbeOperator::Between) {
            // Two blank ends restrict nothing, but a single one is an error and is not read as an
            // open range.
            if (blank1 && blank2)
                continue;
            if (blank1 || blank2)
                throw ConversionError(
                    QStringLiteral("Falta uno de los dos valores de \"entre\" en el campo %1.")
                        .arg(field->displayLabel));
        } else if (blank1) {
            continue;
        }

        // The column is wrapped to mirror convert(): with upperCase on, a fixed-width NAME becomes
        // RTRIM(UPPER(NAME)), and the bound value is upper-cased and right-trimmed as well.
        // Changing one side alone would make equal texts compare as different.
        QString expr = column;
        if (text && upperCase)
            expr = QStringLiteral("UPPER(%1)").arg(expr);
        if (field->kind == QbeValueKind::FixedText)
            expr = QStringLiteral("RTRIM(%1)").arg(expr);

        switch (c.op) {
        case QbeOperator::Equals:
            terms.append(expr + QStringLiteral(" = ") + bind(convert(*field, c.value, upperCase)));
            break;
        case QbeOperator::Differs:
            // In SQL, NULL <> value is not true, so the explicit NULL test is what keeps rows
            // without a value among those that differ.
            terms.append(QStringLiteral("(%1 IS NULL OR %2 <> %3)")
                             .arg(column, expr, bind(convert(*field, c.value, upperCase))));
            break;
        case QbeOperator::Greater:
            terms.append(expr + QStringLiteral(" > ") + bind(convert(*field, c.value, upperCase)));
            break;
        case QbeOperator::Less:
            terms.append(expr + QStringLiteral(" < ") + bind(convert(*field, c.value, upperCase)));
            break;
        case QbeOperator::GreaterOrEqual:
            terms.append(expr + QStringLiteral(" >= ") + bind(convert(*field, c.value, upperCase)));
            break;
        case QbeOperator::LessOrEqual:
            terms.append(expr + QStringLiteral(" <= ") + bind(convert(*field, c.value, upperCase)));
            break;
        case QbeOperator::Between: {
            // The ends are bound in separate statements because C++ leaves the evaluation order of
            // call arguments open, and the low end must get the lower parameter number.
            const QString low = bind(convert(*field, c.value, upperCase));
            const QString high = bind(convert(*field, c.value2, upperCase));
            terms.append(QStringLiteral("%1 BETWEEN %2 AND %3").arg(expr, low, high));
            break;
        }
        case QbeOperator::BeginsWith:
        case QbeOperator::Contains:
        case QbeOperator::Like: {
            if (!text)
                throw ConversionError(
                    QStringLiteral("El operador \"%1\" solo se aplica a campos de texto: campo %2.")
                        .arg(qbeOperatorText(c.op), field->displayLabel));
            // The text goes in untrimmed, so blanks at its ends are part of the pattern. Typing
            // "50%" gives "50!%%" for BeginsWith and "%50!%%" for Contains.
            const QString typed = upperCase ? ansiUpperCase(c.value) : c.value;
            QString pattern;
            if (c.op == QbeOperator::Like) {
                // The user's own pattern: % and _ stay wildcards; the explicit escape keeps a
                // backslash literal on every database.
                pattern = escapeLikeEscape(typed);
            } else {
                const QString value = escapeLike(typed);
                pattern = c.op == QbeOperator::BeginsWith
                              ? value + QLatin1Char('%')
                              : QLatin1Char('%') + value + QLatin1Char('%');
            }
            terms.append(expr + QStringLiteral(" LIKE ") + bind(Variant(pattern)) +
                         QStringLiteral(" ESCAPE '!'"));
            break;
        }
        // Handled before the switch; the case is here so that the switch names every operator.
        case QbeOperator::IsEmpty:
            break;
        }
    }
    // When every criterion was blank the text is empty and isEmpty() holds; callers must then add
    // no WHERE.
    condition.sql = terms.join(QStringLiteral(" AND "));
    return condition;
}

} // namespace varnel
