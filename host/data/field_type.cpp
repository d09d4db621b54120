/*
 * Names each FieldType and sorts the types into text, integer, floating-point, date and binary
 * families. No type is in two families, and Unknown and Boolean are in none, so a caller that
 * branches on the families has to handle those two itself.
 */
#include "field_type.h"

namespace varnel {

QString fieldTypeName(FieldType type) {
    // Without a default, a compiler that warns about unhandled enumerators points at a type added
    // without a name.
    switch (type) {
    case FieldType::Unknown:
        return QStringLiteral("Unknown");
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::FixedChar:
        return QStringLiteral("FixedChar");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::ShortInt:
        return QStringLiteral("ShortInt");
    case FieldType::Byte:
        return QStringLiteral("Byte");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::Word:
        return QStringLiteral("Word");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::LongWord:
        return QStringLiteral("LongWord");
    case FieldType::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Single:
        return QStringLiteral("Single");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Graphic:
        return QStringLiteral("Graphic");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    }
    // Reached only by a value outside the enumerators, such as a cast number.
    return QStringLiteral("Unknown");
}

bool isStringType(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo;
}

bool isIntegerType(FieldType type) {
    switch (type) {
    case FieldType::ShortInt:
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::LongWord:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return true;
    // The default hides a newly added integer type from such warnings; it answers false until
    // listed above.
    default:
        return false;
    }
}

// Currency counts as a floating-point type here, not as a family of its own.
bool isFloatType(FieldType type) {
    return type == FieldType::Single || type == FieldType::Float || type == FieldType::Currency;
}

bool isDateTimeType(FieldType type) {
    return type == FieldType::Date || type == FieldType::DateTime;
}

bool isBinaryType(FieldType type) {
    return type == FieldType::Graphic || type == FieldType::Blob;
}

} // namespace varnel
