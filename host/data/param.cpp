/*
 * Stores a parameter's value in the variant kind its setter names and reads it back through the
 * variant's conversions, leaving the declared type untouched.
 */
#include "param.h"

namespace varnel {

Param::Param(QString name, FieldType dataType, ParamType paramType)
    : m_name(std::move(name))
    , m_dataType(dataType)
    , m_paramType(paramType) {}

void Param::setAsSmallInt(int value) {
    // The cast wraps outside -32768 .. 32767: 40000 is stored as -25536.
    m_value = Variant(static_cast<int16_t>(value));
}
void Param::setAsInteger(int32_t value) {
    m_value = Variant(value);
}
void Param::setAsLargeInt(int64_t value) {
    m_value = Variant(value);
}
void Param::setAsFloat(double value) {
    m_value = Variant(value);
}
void Param::setAsCurrency(double value) {
    m_value = Variant::fromCurrency(value);
}
void Param::setAsString(const QString& value) {
    m_value = Variant(value);
}
void Param::setAsDate(TDateTime value) {
    // Cuts the time off before storing, which setAsDateTime() does not do.
    m_value = Variant::fromDate(dateOf(value));
}
void Param::setAsDateTime(TDateTime value) {
    m_value = Variant::fromDate(value);
}
void Param::setAsBoolean(bool value) {
    m_value = Variant(value);
}

QString Param::asString() const {
    // The null test comes first here and in the readings below, so a parameter never assigned
    // takes the fixed default instead of going through a conversion.
    return isNull() ? QString() : m_value.toString();
}
int32_t Param::asInteger() const {
    return isNull() ? 0 : m_value.toInt();
}
double Param::asFloat() const {
    return isNull() ? 0.0 : m_value.toDouble();
}
TDateTime Param::asDateTime() const {
    return isNull() ? 0.0 : m_value.toDateTime();
}
bool Param::asBoolean() const {
    return isNull() ? false : m_value.toBool();
}

} // namespace varnel
