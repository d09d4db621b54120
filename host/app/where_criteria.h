#pragma once

#include "host/framework/qbe_criteria.h"

#include <QString>

#include <optional>

namespace varnel {

// One --where condition of `varnel run`: "COLUMN OP VALUE", with or without blanks around the
// operator. OP is =, <>, >, <, >=, <=, LIKE (the value a pattern: % any text, _ one character)
// or BETWEEN (the value "a AND b"); words in any letter case. A value may be quoted with ' or "
// (a doubled quote inside stands for one), which keeps its blanks and an AND inside it.
// The column is only checked to be a plain name here; whether the list has it is the query's
// business. On failure *error says why in one line.
std::optional<QbeCriterion> parseWhereCondition(const QString& text, QString* error);

} // namespace varnel
