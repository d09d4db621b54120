/*
 * Stores a tagged value, converts it and compares it. The tag m_type says which union member is
 * alive, and the constructors, takeFrom and release keep the two in step. A conversion goes by
 * kindOf to a Converted, which carries a value or the reason for failing; the throwing methods and
 * their tryTo counterparts both read that result, so they share one set of rules. Comparison runs
 * through order, which brings numbers, dates and booleans to a Number and gives nothing where no
 * order exists: operator== takes that as unequal, compare throws.
 */
#include "variant.h"

#include "date_text.h"
#include "exception.h"
#include "number_text.h"
#include "text.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace varnel {

namespace {

// With 64 bits of precision a long double holds int64_t and uint64_t values exactly. A 53-bit
// double would make 9007199254740993 equal to 9007199254740992, and would round the upper bound in
// roundToInt64 up to one past the largest int64_t.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "numbers compare exactly through long double");

// Wide enough for a 64-bit integer times the currency scale. The __extension__ keeps pedantic
// builds from warning about a type outside the standard.
__extension__ using Int128 = __int128;

// A currency amount is a whole count of ten-thousandths: 1.25 is stored as 12500.
constexpr int64_t kCurrencyScale = 10'000;

// Groups the tags by how the payload is read: Signed and Currency use i, Unsigned uses u, Floating
// uses d. Currency stands apart from Signed because its i is scaled.
enum class Kind { Empty, Null, Signed, Unsigned, Floating, Currency, Boolean, String, Array };

Kind kindOf(VarType type) {
    switch (type) {
    case VarType::Empty:
        return Kind::Empty;
    case VarType::Null:
        return Kind::Null;
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
        return Kind::Signed;
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return Kind::Unsigned;
    case VarType::Single:
    case VarType::Double:
    // A date is a day number kept in d, so it converts and compares like a double. Code that must
    // tell dates from numbers has to look at the tag itself.
    case VarType::Date:
        return Kind::Floating;
    case VarType::Currency:
        return Kind::Currency;
    case VarType::Boolean:
        return Kind::Boolean;
    case VarType::String:
        return Kind::String;
    case VarType::Array:
        return Kind::Array;
    }
    return Kind::Empty;
}

// For a value that has no reading in the target type, such as null or a text that is no number.
[[noreturn]] void castError(VarType from, const char* to) {
    throw ConversionError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                              .arg(varTypeName(from), QLatin1String(to)));
}

// For a value that can be read but does not fit the target, such as 40000 as a Smallint.
[[noreturn]] void overflowError(VarType from, const char* to) {
    throw ConversionError(
        QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
            .arg(varTypeName(from), QLatin1String(to)));
}

// Rounds ten-thousandths to whole units, ties to even, in integers alone. Division truncates
// toward zero, so the rest has the sign of units and both signs need a branch: 25000 gives 2 rest
// 5000 and stays 2, 35000 gives 3 rest 5000 and becomes 4, -35000 becomes -4.
int64_t currencyToWhole(int64_t units) {
    int64_t whole = units / kCurrencyScale;
    const int64_t rest = units % kCurrencyScale;
    const int64_t half = kCurrencyScale / 2;
    if (rest > half || (rest == half && (whole % 2 != 0)))
        ++whole;
    else if (rest < -half || (rest == -half && (whole % 2 != 0)))
        --whole;
    return whole;
}

// Gives nothing for NaN, for an infinity and for a result outside int64_t.
std::optional<int64_t> roundToInt64(long double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const long double r = roundHalfEven(value); // as the classic variant rounds
    // The cast below is undefined outside this range, so the test has to come before it.
    if (r < static_cast<long double>(std::numeric_limits<int64_t>::min()) ||
        r > static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(r);
}

// A value in ten-thousandths, rounded half to even; nothing outside the currency range.
std::optional<int64_t> toCurrencyUnits(long double value) {
    // A product too large for a long double becomes infinite, which roundToInt64 answers with
    // nothing.
    return roundToInt64(value * kCurrencyScale);
}

// Works on the integer count, so no binary rounding shows: -12500 splits into 1 and 2500 and gives
// -1.25 where the separator is a point.
QString currencyText(int64_t units, const FormatSettings& fs) {
    const bool negative = units < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - uint64_t(units) : uint64_t(units);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / kCurrencyScale);
    uint64_t fraction = magnitude % kCurrencyScale;
    if (fraction != 0) {
        // Padding to four digits keeps the leading zeros: a fraction of 500 becomes 0500, then 05
        // once the trailing zeros go. The loop ends because the fraction is not 0.
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += fs.decimalSeparatorOrPoint();
        text += digits;
    }
    return text;
}

// Nothing means that the text is neither word; the callers then try it as a number.
std::optional<bool> textToBool(const QString& text) {
    const QString t = trim(text);
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// A number for comparison.
struct Number {
    // Says which field below counts. Currency shares i with Signed, but in ten-thousandths.
    enum { Signed, Unsigned, Floating, Currency } kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

// A NaN would come out as 0 here, that is, as equal; compareNumbers turns NaN away first.
int sign(long double a, long double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares instead of subtracting, so extreme values cannot overflow and unsigned sizes work too.
template <typename T> int sign3(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Brings signed, unsigned and floating values to one type without loss, so -1 sorts below an
// unsigned value instead of wrapping round to a huge one.
long double exact(const Number& n) {
    switch (n.kind) {
    case Number::Signed:
        return static_cast<long double>(n.i);
    case Number::Unsigned:
        return static_cast<long double>(n.u);
    case Number::Floating:
        return n.d;
    case Number::Currency:
        return static_cast<long double>(n.i) / kCurrencyScale;
    }
    return 0;
}

// NaN has no order, not even against itself, so the result is then nothing.
std::optional<int> compareNumbers(const Number& a, const Number& b) {
    if ((a.kind == Number::Floating && std::isnan(a.d)) ||
        (b.kind == Number::Floating && std::isnan(b.d)))
        return std::nullopt;
    if (a.kind == Number::Currency || b.kind == Number::Currency) {
        if (a.kind == Number::Currency && b.kind == Number::Currency)
            return sign3(a.i, b.i);
        // From here c is the currency side and o the other, whichever way round they came in.
        const Number& c = a.kind == Number::Currency ? a : b;
        const Number& o = a.kind == Number::Currency ? b : a;
        int result;
        if (o.kind == Number::Floating) {
            // As doubles, so that currency 0.1 equals the double 0.1.
            result = sign3(double(c.i) / double(kCurrencyScale), o.d);
        } else {
            // The integer is scaled up rather than the currency divided down, which keeps the
            // comparison exact: currency 1.5 against 2 compares 15000 with 20000. The product can
            // exceed 64 bits.
            const Int128 scaled =
                (o.kind == Number::Signed ? Int128(o.i) : Int128(o.u)) * kCurrencyScale;
            result = sign3(Int128(c.i), scaled);
        }
        // The result so far is currency against other; it changes sign when the currency was b.
        return a.kind == Number::Currency ? result : -result;
    }
    return sign(exact(a), exact(b));
}

} // namespace

// Gives the file's local helpers a way to the private payload. Nothing here checks the tag, so the
// caller must have chosen the member by type() first. The text comes back by reference and lives
// only as long as the variant does.
struct VariantAccess {
    static int64_t i(const Variant& v) { return v.m_value.i; }
    static uint64_t u(const Variant& v) { return v.m_value.u; }
    static double d(const Variant& v) { return v.m_value.d; }
    static bool b(const Variant& v) { return v.m_value.b; }
    static const QString& s(const Variant& v) { return v.m_value.s; }
};

// ---------------------------------------------------------------------------------------------

Variant::Variant(bool v)
    : m_type(VarType::Boolean) {
    // Writes one byte over the zeros that Payload() left, so the 8 bytes takeFrom copies are all
    // set.
    m_value.b = v;
}
Variant::Variant(int8_t v)
    : m_type(VarType::Int8) {
    // Signed widths are widened into i and unsigned ones into u; the tag alone remembers the
    // width.
    m_value.i = v;
}
Variant::Variant(int16_t v)
    : m_type(VarType::Int16) {
    m_value.i = v;
}
Variant::Variant(int32_t v)
    : m_type(VarType::Int32) {
    m_value.i = v;
}
Variant::Variant(int64_t v)
    : m_type(VarType::Int64) {
    m_value.i = v;
}
Variant::Variant(uint8_t v)
    : m_type(VarType::UInt8) {
    m_value.u = v;
}
Variant::Variant(uint16_t v)
    : m_type(VarType::UInt16) {
    m_value.u = v;
}
Variant::Variant(uint32_t v)
    : m_type(VarType::UInt32) {
    m_value.u = v;
}
Variant::Variant(uint64_t v)
    : m_type(VarType::UInt64) {
    m_value.u = v;
}
Variant::Variant(float v)
    : m_type(VarType::Single) {
    m_value.d = v;
}
Variant::Variant(double v)
    : m_type(VarType::Double) {
    m_value.d = v;
}
Variant::Variant(const QString& v)
    : m_type(VarType::String) {
    // The union starts with i alive, so the text must be constructed in place; an assignment would
    // act on a QString that does not exist yet.
    new (&m_value.s) QString(v);
}
Variant::Variant(const char* v)
    : m_type(VarType::String) {
    // A null pointer makes a String variant with a null text, not a Null variant.
    new (&m_value.s) QString(v ? QString::fromUtf8(v) : QString());
}
Variant::Variant(std::vector<Variant> v)
    : m_type(VarType::Array) {
    new (&m_value.a) std::vector<Variant>(std::move(v));
}

Variant::Variant(const Variant& other)
    : m_type(other.m_type) {
    takeFrom(other);
}

Variant::Variant(Variant&& other) noexcept
    : m_type(other.m_type) {
    takeFrom(std::move(other));
}

Variant& Variant::operator=(const Variant& other) {
    // Through a copy: `other` may live inside this value's own array.
    Variant copy(other);
    // The copy is complete before the old value is released, so if copying throws, this value is
    // unchanged.
    return *this = std::move(copy);
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this == &other)
        return *this;
    // Taken out before release(), because `other` may be an element of the array that release()
    // destroys.
    Variant taken(std::move(other));
    release();
    // The tag has to be set first: takeFrom picks the member to construct by it.
    m_type = taken.m_type;
    takeFrom(std::move(taken));
    return *this;
}

Variant::~Variant() {
    release();
}

// The payload takes 24 bytes, and the tag with its padding 8. A member that makes each value
// larger stops the build here.
static_assert(sizeof(Variant) == 32);

// m_type is already the other's; the member it names is not yet constructed. Every member but
// the text and the array is 8 bytes or fewer, and its bytes are copied as they are.
void Variant::takeFrom(const Variant& other) {
    if (m_type == VarType::String)
        new (&m_value.s) QString(other.m_value.s);
    else if (m_type == VarType::Array)
        new (&m_value.a) std::vector<Variant>(other.m_value.a);
    else
        std::memcpy(&m_value.i, &other.m_value.i, sizeof m_value.i);
}

// The source keeps its tag and a moved-from text or array, which its own destructor still has to
// destroy.
void Variant::takeFrom(Variant&& other) noexcept {
    if (m_type == VarType::String)
        new (&m_value.s) QString(std::move(other.m_value.s));
    else if (m_type == VarType::Array)
        new (&m_value.a) std::vector<Variant>(std::move(other.m_value.a));
    else
        std::memcpy(&m_value.i, &other.m_value.i, sizeof m_value.i);
}

// Leaves an Empty value with i alive: a second call does nothing, and takeFrom can construct a new
// member over it.
void Variant::release() noexcept {
    if (m_type == VarType::String)
        m_value.s.~QString();
    else if (m_type == VarType::Array)
        m_value.a.~vector();
    m_type = VarType::Empty;
    m_value.i = 0;
}

Variant Variant::null() {
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::fromDate(TDateTime value) {
    Variant v(value);
    // Date and Double both keep their value in d, so changing the tag is enough.
    v.m_type = VarType::Date;
    return v;
}

// Rounds to four decimals on the way in. NaN, an infinity or an amount beyond about 922 trillion
// throws the overflow error.
Variant Variant::fromCurrency(double value) {
    const auto units = toCurrencyUnits(value);
    if (!units)
        overflowError(VarType::Double, "Currency");
    Variant v;
    v.m_type = VarType::Currency;
    v.m_value.i = *units;
    return v;
}

bool Variant::isNumeric() const {
    const Kind k = kindOf(m_type);
    // Single and Double are asked for by tag, since Kind::Floating would let dates in. A boolean
    // does not count, though it converts to a number.
    return k == Kind::Signed || k == Kind::Unsigned || k == Kind::Currency ||
           m_type == VarType::Single || m_type == VarType::Double;
}

bool Variant::isInteger() const {
    const Kind k = kindOf(m_type);
    return k == Kind::Signed || k == Kind::Unsigned;
}

namespace {

// A conversion's outcome: the value, or why there is none.
enum class Failure { None, Cast, Overflow };
// Both constructors are implicit, so a converter can return either a plain value or a Failure.
// After a failure, value is only T's default; look at failure before using it.
template <typename T> struct Converted {
    T value{};
    Failure failure = Failure::None;
    Converted(T v)
        : value(v) {}
    Converted(Failure f)
        : failure(f) {}
};

// The type names serve only the message; both error functions throw, so the return is reached only
// with a value.
template <typename T> T valueOrThrow(const Converted<T>& r, VarType from, const char* to) {
    if (r.failure == Failure::Cast)
        castError(from, to);
    if (r.failure == Failure::Overflow)
        overflowError(from, to);
    return r.value;
}

template <typename T> std::optional<T> valueOrNothing(const Converted<T>& r) {
    if (r.failure != Failure::None)
        return std::nullopt;
    return r.value;
}

// The bounds must include -1 and 0: the Empty and Boolean branches return these unchecked, and the
// unsigned branch tests only the upper bound.
Converted<int64_t> toInteger(const Variant& v, int64_t min, int64_t max) {
    using A = VariantAccess;
    // Nothing from the rounding counts as out of range, so a NaN is reported as an overflow, not
    // as a cast error.
    auto checked = [&](std::optional<int64_t> r) -> Converted<int64_t> {
        if (!r || *r < min || *r > max)
            return Failure::Overflow;
        return *r;
    };
    switch (kindOf(v.type())) {
    case Kind::Empty:
        return int64_t(0);
    case Kind::Signed:
        return checked(A::i(v));
    case Kind::Unsigned: {
        const uint64_t u = A::u(v);
        // Compared as unsigned, before the cast: a value above the int64_t range would turn
        // negative and pass a signed test.
        if (u > uint64_t(max))
            return Failure::Overflow;
        return int64_t(u);
    }
    case Kind::Floating:
        return checked(roundToInt64(A::d(v)));
    case Kind::Currency:
        return checked(currencyToWhole(A::i(v)));
    case Kind::Boolean:
        return int64_t(A::b(v) ? -1 : 0);
    case Kind::String: {
        const QString& s = A::s(v);
        // The integer reading comes first, so that long digit strings do not pass through floating
        // point. Failing that, the text is read as a decimal number and rounded: 2.5 gives 2.
        if (const auto i = tryStrToInt64(s))
            return checked(*i);
        if (const auto d = tryStrToExtended(s))
            return checked(roundToInt64(*d));
        return Failure::Cast;
    }
    case Kind::Null:
    case Kind::Array:
        break;
    }
    return Failure::Cast;
}

// The range of T is checked in 64 bits before the cast, so the cast cannot change the value. T
// must be signed, as toInteger needs a lower bound below 0.
template <typename T> Converted<T> narrowed(const Variant& v) {
    const Converted<int64_t> r =
        toInteger(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (r.failure != Failure::None)
        return r.failure;
    return static_cast<T>(r.value);
}

Converted<long double> toExtendedValue(const Variant& v) {
    using A = VariantAccess;
    switch (kindOf(v.type())) {
    case Kind::Empty:
        return 0.0L;
    case Kind::Signed:
        return static_cast<long double>(A::i(v));
    case Kind::Unsigned:
        return static_cast<long double>(A::u(v));
    case Kind::Floating:
        return static_cast<long double>(A::d(v));
    case Kind::Currency:
        return static_cast<long double>(A::i(v)) / kCurrencyScale;
    case Kind::Boolean:
        return A::b(v) ? -1.0L : 0.0L;
    case Kind::String:
        if (const auto d = tryStrToExtended(A::s(v)))
            return *d;
        return Failure::Cast;
    case Kind::Null:
    case Kind::Array:
        break;
    }
    return Failure::Cast;
}

// Floating, currency and text values have branches of their own, so that they are not rounded
// first to long double and then again to double. Currency 0.1 is 1000 / 10000 in doubles, the same
// division that compareNumbers uses.
Converted<double> toDoubleValue(const Variant& v) {
    using A = VariantAccess;
    switch (kindOf(v.type())) {
    case Kind::Floating:
        return A::d(v);
    case Kind::Currency:
        return double(A::i(v)) / double(kCurrencyScale);
    case Kind::String:
        if (const auto d = tryStrToFloat(A::s(v)))
            return *d;
        return Failure::Cast;
    default: {
        const Converted<long double> r = toExtendedValue(v);
        if (r.failure != Failure::None)
            return r.failure;
        return static_cast<double>(r.value);
    }
    }
}

Converted<double> toCurrencyValue(const Variant& v) {
    using A = VariantAccess;
    if (v.type() == VarType::Currency)
        return double(A::i(v)) / double(kCurrencyScale);
    const Converted<long double> value = toExtendedValue(v);
    if (value.failure != Failure::None)
        return value.failure;
    const auto units = toCurrencyUnits(value.value);
    if (!units)
        return Failure::Overflow;
    return double(*units) / double(kCurrencyScale);
}

// Numbers, booleans and empty are taken as day numbers and must lie in the date range. A text goes
// to the date-time reader alone and is not tried as a number here.
Converted<TDateTime> toDateTimeValue(const Variant& v) {
    using A = VariantAccess;
    switch (kindOf(v.type())) {
    case Kind::Null:
    case Kind::Array:
        return Failure::Cast;
    case Kind::String:
        if (const auto d = tryStrToDateTime(A::s(v)))
            return *d;
        return Failure::Cast;
    default: {
        const Converted<double> value = toDoubleValue(v);
        if (value.failure != Failure::None)
            return value.failure;
        if (!isDateTimeInRange(value.value))
            return Failure::Overflow;
        return value.value;
    }
    }
}

Converted<bool> toBoolValue(const Variant& v) {
    using A = VariantAccess;
    switch (kindOf(v.type())) {
    case Kind::Empty:
        return false;
    case Kind::Signed:
        return A::i(v) != 0;
    case Kind::Unsigned:
        return A::u(v) != 0;
    case Kind::Floating:
        return A::d(v) != 0;
    // Tests the stored count, so even 0.0001, a count of 1, is true.
    case Kind::Currency:
        return A::i(v) != 0;
    case Kind::Boolean:
        return A::b(v);
    case Kind::String: {
        const QString& s = A::s(v);
        // The two words are tried before the number, so a text such as 0 is false and 2.5 is true.
        if (const auto b = textToBool(s))
            return *b;
        if (const auto d = tryStrToExtended(s))
            return *d != 0;
        return Failure::Cast;
    }
    case Kind::Null:
    case Kind::Array:
        break;
    }
    return Failure::Cast;
}

} // namespace

// The throwing methods and the tryTo ones below call the same converters; a rule changed there
// changes both.
int64_t Variant::toInt64() const {
    return valueOrThrow(narrowed<int64_t>(*this), m_type, "Int64");
}
int32_t Variant::toInt() const {
    return valueOrThrow(narrowed<int32_t>(*this), m_type, "Integer");
}
int16_t Variant::toInt16() const {
    return valueOrThrow(narrowed<int16_t>(*this), m_type, "Smallint");
}
long double Variant::toExtended() const {
    return valueOrThrow(toExtendedValue(*this), m_type, "Extended");
}
double Variant::toDouble() const {
    return valueOrThrow(toDoubleValue(*this), m_type, "Double");
}
double Variant::toCurrency() const {
    return valueOrThrow(toCurrencyValue(*this), m_type, "Currency");
}
TDateTime Variant::toDateTime() const {
    return valueOrThrow(toDateTimeValue(*this), m_type, "Date");
}
bool Variant::toBool() const {
    return valueOrThrow(toBoolValue(*this), m_type, "Boolean");
}

// Nothing does not tell a value of the wrong kind from one out of range; only the throwing methods
// report which it was.
std::optional<int64_t> Variant::tryToInt64() const {
    return valueOrNothing(narrowed<int64_t>(*this));
}
std::optional<int32_t> Variant::tryToInt() const {
    return valueOrNothing(narrowed<int32_t>(*this));
}
std::optional<int16_t> Variant::tryToInt16() const {
    return valueOrNothing(narrowed<int16_t>(*this));
}
std::optional<long double> Variant::tryToExtended() const {
    return valueOrNothing(toExtendedValue(*this));
}
std::optional<double> Variant::tryToDouble() const {
    return valueOrNothing(toDoubleValue(*this));
}
std::optional<double> Variant::tryToCurrency() const {
    return valueOrNothing(toCurrencyValue(*this));
}
std::optional<TDateTime> Variant::tryToDateTime() const {
    return valueOrNothing(toDateTimeValue(*this));
}
std::optional<bool> Variant::tryToBool() const {
    return valueOrNothing(toBoolValue(*this));
}

QString Variant::toString() const {
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return {};
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
        return QString::number(m_value.i);
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return QString::number(m_value.u);
    case VarType::Single:
        // The float 0.1 is about 0.10000000149 once widened to double, so a Single is written with
        // 7 digits and not as a Double would be.
        return floatToStrGeneral(m_value.d, 7);
    case VarType::Double:
        return floatToStr(m_value.d);
    case VarType::Currency:
        return currencyText(m_value.i, formatSettings());
    case VarType::Date:
        return dateTimeToStr(m_value.d);
    case VarType::Boolean:
        return m_value.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::String:
        return m_value.s;
    case VarType::Array:
        break;
    }
    // An array is the one kind with no text form.
    castError(m_type, "String");
}

// The reference points into this value and ends with its next assignment or its destruction.
const std::vector<Variant>& Variant::array() const {
    if (m_type != VarType::Array)
        castError(m_type, "Array");
    return m_value.a;
}

int Variant::size() const {
    return m_type == VarType::Array ? int(m_value.a.size()) : 0;
}

const Variant& Variant::operator[](int index) const {
    // A value that is no array throws ConversionError here, before the index is looked at; a bad
    // index gets the other exception below.
    const std::vector<Variant>& items = array();
    if (index < 0 || std::size_t(index) >= items.size())
        throw Exception(QStringLiteral("Variant or safe array index out of bounds"),
                        ErrorKind::InvalidOperation);
    return items[std::size_t(index)];
}

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

// The numeric value of a number, date or boolean (true is -1).
Number numberOf(const Variant& v) {
    using A = VariantAccess;
    switch (kindOf(v.type())) {
    case Kind::Signed:
        return {Number::Signed, A::i(v), 0, 0};
    case Kind::Unsigned:
        return {Number::Unsigned, 0, A::u(v), 0};
    case Kind::Currency:
        return {Number::Currency, A::i(v), 0, 0};
    case Kind::Boolean:
        return {Number::Signed, A::b(v) ? -1 : 0, 0, 0};
    default:
        // Reads d for whatever is left, so callers must first rule out empty, null, text and
        // arrays; only floating values and dates may get here.
        return {Number::Floating, 0, 0, A::d(v)};
    }
}

// Gives the order of the text against the other value, which must be a number, a date or a
// boolean.
std::optional<int> orderTextAgainst(const QString& text, const Variant& other) {
    if (other.type() == VarType::Boolean) {
        if (const auto b = textToBool(text))
            return sign3(int(*b), int(other.toBool()));
    }
    // Tried before the date, so a text that reads as a number is compared with a date as a day
    // number.
    if (const auto d = tryStrToFloat(text))
        return compareNumbers({Number::Floating, 0, 0, *d}, numberOf(other));
    if (other.type() == VarType::Date) {
        if (const auto d = tryStrToDateTime(text))
            return compareNumbers({Number::Floating, 0, 0, *d}, numberOf(other));
    }
    return std::nullopt;
}

std::optional<int> order(const Variant& a, const Variant& b) {
    const Kind ka = kindOf(a.type());
    const Kind kb = kindOf(b.type());
    // Empty is settled before null, which is what puts it below null as well as below the rest.
    if (ka == Kind::Empty || kb == Kind::Empty)
        return ka == kb ? 0 : (ka == Kind::Empty ? -1 : 1);
    if (ka == Kind::Null || kb == Kind::Null)
        return ka == kb ? 0 : (ka == Kind::Null ? -1 : 1);
    if (ka == Kind::Array || kb == Kind::Array) {
        if (ka != kb)
            return std::nullopt;
        const auto& x = a.array();
        const auto& y = b.array();
        // The first pair that differs, or that has no order, decides the whole result. If none
        // does, the shorter array comes first: [1, 2] sorts before [1, 2, 3].
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            const auto r = order(x[i], y[i]);
            if (!r || *r != 0)
                return r;
        }
        return sign3(x.size(), y.size());
    }
    if (ka == Kind::String && kb == Kind::String) {
        const int r = a.toString().compare(b.toString(), Qt::CaseSensitive);
        // QString::compare promises only the sign of its result, so it is brought to -1, 0 or 1.
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    if (ka == Kind::String) {
        return orderTextAgainst(a.toString(), b);
    }
    if (kb == Kind::String) {
        // The text is the right-hand side here, so the helper runs with the sides swapped and its
        // answer changes sign.
        const auto r = orderTextAgainst(b.toString(), a);
        if (!r)
            return r;
        return -*r;
    }
    // Two booleans compare as 0 and 1; through numberOf true would be -1 and sort before false.
    if (ka == Kind::Boolean && kb == Kind::Boolean)
        return sign3(int(a.toBool()), int(b.toBool()));
    return compareNumbers(numberOf(a), numberOf(b));
}

} // namespace

// Values without an order are unequal and do not throw: a text that is no number differs from 5,
// and a NaN from itself. Two nulls are equal.
bool operator==(const Variant& a, const Variant& b) {
    const auto r = order(a, b);
    return r && *r == 0;
}

// operator< comes through here, so sorting values that have no order among them, such as NaN or
// unreadable texts beside numbers, throws.
int Variant::compare(const Variant& a, const Variant& b) {
    if (const auto r = order(a, b))
        return *r;
    throw ConversionError(
        QStringLiteral("Could not compare a variant of type (%1) with one of type (%2)")
            .arg(varTypeName(a.type()), varTypeName(b.type())));
}

// Supplies the source type in error messages; the target names passed by the conversion methods
// use the same spelling where both exist.
QString varTypeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Int8:
        return QStringLiteral("ShortInt");
    case VarType::Int16:
        return QStringLiteral("Smallint");
    case VarType::Int32:
        return QStringLiteral("Integer");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::UInt8:
        return QStringLiteral("Byte");
    case VarType::UInt16:
        return QStringLiteral("Word");
    case VarType::UInt32:
        return QStringLiteral("LongWord");
    case VarType::UInt64:
        return QStringLiteral("UInt64");
    case VarType::Single:
        return QStringLiteral("Single");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("Unknown");
}

} // namespace varnel
