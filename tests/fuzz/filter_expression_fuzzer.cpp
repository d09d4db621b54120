// The dataset filter expression. The input is the filter, tested against rows of every kind of
// value. Beside not crashing: only the system's exception is thrown, and a filter that parses
// tests the same in parentheses and the opposite under NOT.
#include "fuzz_support.h"

#include "host/data/filter_expression.h"
#include "host/runtime/exception.h"

#include <QHash>

using namespace varnel;
using varnel::fuzz::check;

namespace {

using Row = QHash<QString, Variant>;

QList<Row> rows() {
    static const QList<Row> all = [] {
        const TDateTime day = encodeDate(2024, 6, 30);
        QList<Row> list;
        list << Row{
            {"COD_EMPL", Variant(71234567.0)}, {"NRO_CONT", Variant(QStringLiteral("C1  "))},
            {"NRO_HORA", Variant(12)},         {"FEC_HABI", Variant::fromDate(day)},
            {"IND_ACTI", Variant(true)},       {"NOM_EMPL", Variant(QStringLiteral("ANA"))}};
        list << Row{{"COD_EMPL", Variant::null()}, {"NRO_CONT", Variant(QString())},
                    {"NRO_HORA", Variant(-1)},     {"FEC_HABI", Variant()},
                    {"IND_ACTI", Variant(false)},  {"NOM_EMPL", Variant(QStringLiteral("o'neil"))}};
        return list;
    }();
    return all;
}

// Unknown fields fail as the dataset's field lookup does.
FilterExpression::Lookup lookupIn(const Row& row) {
    return [&row](const QString& name) {
        const auto it = row.find(name.toUpper());
        if (it == row.end())
            throw Exception(QStringLiteral("Campo '%1' no encontrado").arg(name),
                            ErrorKind::NotFound);
        return *it;
    };
}

std::shared_ptr<FilterExpression> tryParse(const QString& text) {
    try {
        return FilterExpression::parse(text);
    } catch (const Exception&) {
        return nullptr;
    }
}

std::optional<bool> tryTest(const FilterExpression& filter, const Row& row) {
    try {
        return filter.test(lookupIn(row));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const auto filter = tryParse(text);
    if (!filter)
        return 0;
    const auto wrapped = tryParse(QStringLiteral("(") + text + QStringLiteral(")"));
    const auto negated = tryParse(QStringLiteral("NOT (") + text + QStringLiteral(")"));
    for (const Row& row : rows()) {
        const std::optional<bool> result = tryTest(*filter, row);
        if (wrapped)
            check(tryTest(*wrapped, row) == result, "parentheses change the result", {text});
        if (negated && result)
            check(tryTest(*negated, row) == !*result, "NOT does not negate", {text});
    }
    return 0;
}
