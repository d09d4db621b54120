#pragma once

#include "data_export.h"
#include "host/runtime/variant.h"

#include <QString>

#include <functional>
#include <memory>

namespace varnel {

// A dataset filter: comparisons of a field with a literal or another field (= <> != < <= > >=),
// "IS [NOT] NULL", AND, OR, NOT and parentheses; literals are numbers, 'text' and NULL.
// A comparison with a null side is false; texts compare ignoring trailing blanks.
class VARNEL_DATA_EXPORT FilterExpression {
public:
    using Lookup = std::function<Variant(const QString& fieldName)>;

    // Throws Exception quoting the filter when it does not parse or nests parentheses and NOT
    // more than 256 levels deep. AND and OR chains may be of any length.
    static std::shared_ptr<FilterExpression> parse(const QString& text);

    virtual ~FilterExpression() = default;
    virtual bool test(const Lookup& lookup) const = 0;
};

} // namespace varnel
