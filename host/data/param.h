#pragma once

#include "data_export.h"
#include "field_type.h"

#include "host/runtime/variant.h"

#include <QString>

namespace varnel {

// A parameter's direction.
enum class ParamType { Unknown, Input, Output, InputOutput, Result };

// One named statement parameter: declared type, direction and current value. The declared
// type never changes by assignment; setters store the value in the setter's kind.
class VARNEL_DATA_EXPORT Param {
public:
    Param() = default;
    Param(QString name, FieldType dataType = FieldType::Unknown,
          ParamType paramType = ParamType::Input);

    const QString& name() const { return m_name; }
    FieldType dataType() const { return m_dataType; }
    void setDataType(FieldType type) { m_dataType = type; }
    ParamType paramType() const { return m_paramType; }
    void setParamType(ParamType type) { m_paramType = type; }

    bool isNull() const { return m_value.isEmptyOrNull(); } // never assigned, cleared, or null
    const Variant& value() const { return m_value; }
    void setValue(const Variant& value) { m_value = value; }
    void clear() { m_value = Variant::null(); }

    void setAsSmallInt(int value); // keeps the low 16 bits as a signed number
    void setAsInteger(int32_t value);
    void setAsLargeInt(int64_t value);
    void setAsFloat(double value);
    void setAsCurrency(double value);
    void setAsString(const QString& value);
    void setAsDate(TDateTime value); // the date part only
    void setAsDateTime(TDateTime value);
    void setAsBoolean(bool value);

    // Readings follow the variant's conversions; a null reads as 0, day 0, "" or false.
    QString asString() const;
    int32_t asInteger() const;
    double asFloat() const;
    TDateTime asDateTime() const;
    bool asBoolean() const;

private:
    QString m_name;
    FieldType m_dataType = FieldType::Unknown;
    ParamType m_paramType = ParamType::Input;
    Variant m_value = Variant::null();
};

} // namespace varnel
