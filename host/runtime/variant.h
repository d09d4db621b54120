#pragma once

#include "host/runtime/date_time.h"
#include "host/runtime/runtime_export.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace varnel {

enum class VarType {
    Empty,
    Null,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Single,
    Double,
    Currency,
    Date,
    Boolean,
    String,
    Array,
};

// A tagged value that converts between kinds and compares by value. Conversions that cannot
// be made throw ConversionError (a text that is no number, to an integer; null to a number).
class VARNEL_RUNTIME_EXPORT Variant {
public:
    Variant() = default; // empty
    Variant(bool v);
    Variant(int8_t v);
    Variant(int16_t v);
    Variant(int32_t v);
    Variant(int64_t v);
    Variant(uint8_t v);
    Variant(uint16_t v);
    Variant(uint32_t v);
    Variant(uint64_t v);
    Variant(float v);
    Variant(double v);
    Variant(const QString& v);
    Variant(const char* v);
    Variant(std::vector<Variant> v);
    // The 64-bit integer type that int64_t / uint64_t is not (qint64 is long long, int64_t is
    // long on Linux), so that Variant(qint64(5)) is not ambiguous.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) == 8 &&
             !std::is_same_v<T, int64_t> && !std::is_same_v<T, uint64_t>) Variant(T v)
        : Variant(static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(v)) {}

    static Variant null();
    static Variant fromDate(TDateTime v);
    static Variant fromCurrency(double v); // stored in ten-thousandths, as the currency type does

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const; // integer, floating, currency
    bool isInteger() const;
    bool isString() const { return m_type == VarType::String; }
    bool isArray() const { return m_type == VarType::Array; }

    // Empty converts to 0 / "" / false / day 0; null throws, except toString (empty text).
    // A boolean is -1 (true) or 0 (false) as a number, as the classic variant has it.
    // Doubles, singles and dates round to integers to nearest, ties to even.
    int64_t toInt64() const;
    int32_t toInt() const;
    int16_t toInt16() const;
    double toDouble() const;
    long double toExtended() const;
    double toCurrency() const;
    // A text reads with the regional date-time format; a number outside years 1..9999 throws.
    TDateTime toDateTime() const;
    bool toBool() const;      // numbers: non-zero; texts "True"/"False" or numbers
    QString toString() const; // numbers with the regional decimal separator

    // The same conversions for a value that may not convert: nothing where those throw.
    std::optional<int64_t> tryToInt64() const;
    std::optional<int32_t> tryToInt() const;
    std::optional<int16_t> tryToInt16() const;
    std::optional<double> tryToDouble() const;
    std::optional<long double> tryToExtended() const;
    std::optional<double> tryToCurrency() const;
    std::optional<TDateTime> tryToDateTime() const;
    std::optional<bool> tryToBool() const;

    const std::vector<Variant>& array() const; // throws unless an array
    int size() const;                          // array length, else 0
    const Variant& operator[](int index) const;

    // Same value: numbers by numeric value across integer, floating, currency and date kinds;
    // texts exactly; a text against a number compares as numbers when the text reads as one.
    friend VARNEL_RUNTIME_EXPORT bool operator==(const Variant& a, const Variant& b);
    // -1, 0, 1; empty and null sort first (empty before null). Throws ConversionError where no
    // order exists (a text that does not read as a number against a number, NaN, an array
    // against a non-array). Texts order by UTF-16 code units; booleans false before true.
    static int compare(const Variant& a, const Variant& b);
    friend bool operator<(const Variant& a, const Variant& b) { return compare(a, b) < 0; }

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

private:
    friend struct VariantAccess; // variant.cpp's helpers
    // The member in use follows from m_type; a hand union keeps a value at 32 bytes (a
    // dataset's rows are arrays of them), where a std::variant beside the tag took 40.
    union Payload {
        Payload()
            : i(0) {}
        ~Payload() {}
        int64_t i; // signed kinds and currency (ten-thousandths)
        uint64_t u;
        double d; // single, double, date
        bool b;
        QString s;
        std::vector<Variant> a;
    };
    void takeFrom(const Variant& other);
    void takeFrom(Variant&& other) noexcept;
    void release() noexcept;

    VarType m_type = VarType::Empty;
    Payload m_value;
};

VARNEL_RUNTIME_EXPORT QString varTypeName(VarType type);

} // namespace varnel
