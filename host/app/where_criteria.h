#pragma once

#include "host/framework/qbe_criteria.h"

#include <QString>

#include <optional>

namespace varnel {

// Bounds of the --where conditions of one run, well inside every database's limits on the
// statement (SQLite: 1000 levels of expression, 50,000 bytes of LIKE pattern).
constexpr int kMaxWhereConditions = 100;
constexpr int kMaxWhereLength = 1000; // characters of one condition

// One --where condition of `varnel run`: "COLUMN OP VALUE", with or without blanks around the
// operator. OP is =, <>, >, <, >=, <=, LIKE (the value a pattern: % any text, _ one character)
// or BETWEEN (the value "a AND b"); words in any letter case. A value may be quoted with ' or "
// (a doubled quote inside stands for one), which keeps its blanks and an AND inside it.
// The column is only checked to be a plain name here; whether the list has it is the query's
// business. A condition longer than kMaxWhereLength is refused. On failure *error says why
// in one line.
std::optional<QbeCriterion> parseWhereCondition(const QString& text, QString* error);

} // namespace varnel
