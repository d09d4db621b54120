#pragma once

#include "data_export.h"

#include <QString>

namespace varnel {

// The declared type of a field or a parameter. Unknown is allowed for parameters only.
enum class FieldType {
    Unknown,
    String,    // variable-width text (size = maximum length, 0 = unbounded)
    FixedChar, // fixed-width text, read blank-padded to its size
    Memo,      // long text
    ShortInt,  // 8-bit signed
    Byte,      // 8-bit unsigned
    SmallInt,  // 16-bit signed
    Word,      // 16-bit unsigned
    Integer,   // 32-bit signed
    LongWord,  // 32-bit unsigned
    LargeInt,  // 64-bit signed
    AutoInc,   // 32-bit, assigned by the database
    Boolean,
    Single,
    Float, // double precision
    Currency,
    Date,
    DateTime,
    Graphic, // a picture; the value holds the bytes (see Field::asBytes)
    Blob,
};

VARNEL_DATA_EXPORT QString fieldTypeName(FieldType type); // "String", "SmallInt" ...

VARNEL_DATA_EXPORT bool isStringType(FieldType type);   // String, FixedChar, Memo
VARNEL_DATA_EXPORT bool isIntegerType(FieldType type);  // ShortInt ... LargeInt, AutoInc
VARNEL_DATA_EXPORT bool isFloatType(FieldType type);    // Single, Float, Currency
VARNEL_DATA_EXPORT bool isDateTimeType(FieldType type); // Date, DateTime
VARNEL_DATA_EXPORT bool isBinaryType(FieldType type);   // Graphic, Blob

} // namespace varnel
