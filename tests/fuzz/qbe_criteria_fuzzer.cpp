// The query-by-example criteria. The first line says whether text is compared upper-cased
// ("1"); every further line is a criterion: field, operator, value and upper end, separated by
// tabs. Beside not crashing: only the system's conversion, not-found and invalid-operation
// errors are thrown, and every value reaches the condition as a parameter, never as text.
#include "fuzz_support.h"

#include "host/framework/qbe_criteria.h"
#include "host/runtime/exception.h"

#include <QRegularExpression>

using namespace varnel;
using varnel::fuzz::check;

namespace {

const QList<QbeField>& fields() {
    static const QList<QbeField> all = {
        {"COD_EMPL", "Identificación", QbeValueKind::Float, 0, 0},
        {"NRO_CONT", "Nro. Contrato", QbeValueKind::FixedText, 0, 0},
        {"COD_CARG", "Cargo", QbeValueKind::Text, 0, 0},
        {"COD_CCOS", "Centro de Costo", QbeValueKind::Integer, -32768, 32767},
        {"COD_CONC", "Concepto", QbeValueKind::Integer, 0, 0},
        {"FEC_VENC", "Fecha Vencimiento", QbeValueKind::DateTime, 0, 0},
        {"IND_ACTI", "Activo", QbeValueKind::Boolean, 0, 0},
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = fuzz::textOf(data, size).split(QLatin1Char('\n'));
    const bool upperCase = lines.first() == QLatin1String("1");
    QList<QbeCriterion> criteria;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        QbeCriterion c;
        c.fieldName = parts.value(0);
        c.op = qbeOperatorFromText(parts.value(1)).value_or(QbeOperator::Equals);
        c.value = parts.value(2);
        c.value2 = parts.value(3);
        criteria.append(c);
    }

    QbeCondition condition;
    try {
        condition = buildQbeCondition(fields(), criteria, upperCase);
    } catch (const Exception& e) {
        check(e.kind() == ErrorKind::Conversion || e.kind() == ErrorKind::NotFound ||
                  e.kind() == ErrorKind::InvalidOperation,
              "a refused criterion throws another kind", {e.message()});
        return 0;
    }

    const qsizetype n = condition.parameterNames.size();
    check(condition.values.size() == n && condition.valueFields.size() == n,
          "parameters, values and fields differ in number");
    for (qsizetype i = 0; i < n; ++i)
        check(condition.parameterNames.at(i) == QStringLiteral("QBE%1").arg(i + 1),
              "parameters are not numbered in order", condition.parameterNames);
    check(condition.sql.count(QStringLiteral(":QBE")) == n, "a parameter is not in the text once",
          {condition.sql});
    // What is left without the parameters and the two fixed literals is names and operators.
    QString sql = condition.sql;
    sql.remove(QRegularExpression(QStringLiteral(":QBE[0-9]+\\b")));
    sql.remove(QStringLiteral(" ESCAPE '!'"));
    sql.remove(QStringLiteral("''"));
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_ ()=<>]*$"));
    check(safe.match(sql).hasMatch(), "a value reached the condition's text", {condition.sql});
    return 0;
}
