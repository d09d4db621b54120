#pragma once

#include "framework_export.h"

#include "host/runtime/variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel {

enum class QbeOperator {
    Equals,
    Differs,
    Greater,
    Less,
    GreaterOrEqual,
    LessOrEqual,
    Between,
    BeginsWith,
    Contains,
    Like, // the user's own pattern: % any text, _ one character
    IsEmpty
};

// The operator's name as the dialog shows it, and back ("=", "<>", ">", "<", ">=", "<=", "entre",
// "comienza con", "contiene", "como", "vacío"; the English words equals, differs, greater, less,
// between, begins, contains, like, empty are read as well). Case-insensitive.
VARNEL_FRAMEWORK_EXPORT QString qbeOperatorText(QbeOperator op);
VARNEL_FRAMEWORK_EXPORT std::optional<QbeOperator> qbeOperatorFromText(const QString& text);
VARNEL_FRAMEWORK_EXPORT QList<QbeOperator> qbeOperators();

enum class QbeValueKind { Text, FixedText, Integer, Float, DateTime, Boolean };

// A column the criteria may name: the dataset's own declared data field.
struct QbeField {
    QString name;         // the column, placed into the statement text
    QString displayLabel; // what the user reads, and what an error names
    QbeValueKind kind = QbeValueKind::Text;
    qint64 minimum = 0, maximum = 0; // the integer range of an Integer field (0, 0: 64 bits)
};

struct QbeCriterion {
    QString fieldName;
    QbeOperator op = QbeOperator::Equals;
    QString value;
    QString value2; // the upper end of Between
};

// The condition the criteria make, joined by AND: text whose every value is a parameter
// (:QBE1, :QBE2 ... in order), and the values, already converted to the field's type.
struct QbeCondition {
    QString sql;
    QStringList parameterNames;
    QList<Variant> values;
    QStringList valueFields; // the field each value is compared with
    bool isEmpty() const { return sql.isEmpty(); }
};

// Builds the condition. A criterion with a blank value (other than IsEmpty) sets nothing.
// Throws Exception (Conversion) naming the field's display label when a value does not fit its
// field's type or holds a NUL character, or NotFound when a criterion names no field of the
// list. With upperCase, text comparisons are made on UPPER(column) against the value
// upper-cased letter by letter, as the connections' UPPER does. Fixed-width text is compared
// without its trailing blanks.
VARNEL_FRAMEWORK_EXPORT QbeCondition buildQbeCondition(const QList<QbeField>& fields,
                                                       const QList<QbeCriterion>& criteria,
                                                       bool upperCase);

} // namespace varnel
