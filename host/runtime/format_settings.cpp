#include "format_settings.h"

#include "exception.h"
#include "text.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace varnel {

namespace {

// ---------------------------------------------------------------------------------------------
// QLocale patterns to the system's pattern letters

enum class PatternKind { Date, Time };

QString quoteLiteral(const QString& text) {
    if (text.isEmpty())
        return {};
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    QString out;
    for (QChar c : text)
        out += c == u'\'' ? QStringLiteral("\"'\"") : u'\'' + QString(c) + u'\'';
    return out;
}

// The first separator-like character of a Qt date pattern (outside quotes), else '/'.
QChar qtDateSeparator(const QString& pattern) {
    bool quoted = false;
    bool sawSpace = false;
    for (QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter())
            continue;
        if (c == u' ') {
            sawSpace = true;
            continue;
        }
        return c;
    }
    return sawSpace ? QChar(u' ') : QChar(u'/');
}

// The character right after the first hour field of a Qt time pattern, else ':'.
QChar qtTimeSeparator(const QString& pattern) {
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (pattern.at(i) == u'h' || pattern.at(i) == u'H') {
            while (i < n && (pattern.at(i) == u'h' || pattern.at(i) == u'H'))
                ++i;
            if (i < n && !pattern.at(i).isLetter() && pattern.at(i) != u'\'' &&
                pattern.at(i) != u' ')
                return pattern.at(i);
            break;
        }
    }
    return u':';
}

QString translateQtPattern(const QString& qt, PatternKind kind, QChar dateSep, QChar timeSep,
                           bool fourDigitYear) {
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        out += quoteLiteral(literal);
        literal.clear();
    };
    const qsizetype n = qt.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qt.at(i);
        if (c == u'\'') {
            // Qt: '' is a quote; '...' is literal text where '' is a quote too.
            if (i + 1 < n && qt.at(i + 1) == u'\'') {
                literal += u'\'';
                i += 2;
                continue;
            }
            ++i;
            while (i < n) {
                if (qt.at(i) == u'\'') {
                    if (i + 1 < n && qt.at(i + 1) == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += qt.at(i++);
            }
            continue;
        }
        if (c.isLetter()) {
            qsizetype k = 1;
            if (c == u'a' || c == u'A') {
                if (i + 1 < n && (qt.at(i + 1) == u'p' || qt.at(i + 1) == u'P'))
                    k = 2;
                flushLiteral();
                out += QStringLiteral("AMPM");
                i += k;
                continue;
            }
            while (i + k < n && qt.at(i + k) == c)
                ++k;
            i += k;
            QString token;
            switch (c.unicode()) {
            case u'd':
                token = QString(qMin<qsizetype>(k, 4), u'd');
                break;
            case u'M':
            case u'L':
                token = QString(qMin<qsizetype>(k, 4), u'm');
                break;
            case u'y':
                token = (k <= 2 && !fourDigitYear) ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case u'h':
            case u'H':
                token = QString(qMin<qsizetype>(k, 2), u'h');
                break;
            case u'm':
                token = QString(qMin<qsizetype>(k, 2), u'n');
                break;
            case u's':
                token = QString(qMin<qsizetype>(k, 2), u's');
                break;
            case u'z':
                token = QStringLiteral("zzz");
                break;
            case u't': {
                // The system shows no time zone: drop it with the blanks before it and the
                // brackets around it ("H:mm:ss (t)").
                flushLiteral();
                const bool bracketed = (out.endsWith(u'(') && i < n && qt.at(i) == u')') ||
                                       (out.endsWith(u'[') && i < n && qt.at(i) == u']');
                if (bracketed) {
                    out.chop(1);
                    ++i;
                }
                while (out.endsWith(u' '))
                    out.chop(1);
                continue;
            }
            default:
                literal += QString(k, c);
                continue;
            }
            flushLiteral();
            out += token;
            continue;
        }
        ++i;
        if (kind == PatternKind::Date && c == dateSep) {
            flushLiteral();
            out += u'/';
        } else if (kind == PatternKind::Time && c == timeSep) {
            flushLiteral();
            out += u':';
        } else if (c == u'/' || c == u':' || c == u'"') {
            literal += c;
        } else {
            flushLiteral();
            out += c;
        }
    }
    flushLiteral();
    return out.trimmed();
}

// ---------------------------------------------------------------------------------------------
// Process-wide settings

FormatSettings loadFromEnvironment() {
    const QByteArray name = qgetenv("VARNEL_LOCALE");
    if (!name.trimmed().isEmpty())
        return FormatSettings::fromLocale(QLocale(QString::fromLocal8Bit(name.trimmed())));
    return FormatSettings::fromLocale(QLocale::system());
}

FormatSettings& global() {
    static FormatSettings settings = loadFromEnvironment();
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Helpers

QChar orDefault(QChar c, char16_t fallback) {
    return c.isNull() ? QChar(fallback) : c;
}

QString pad(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

enum class DateOrder { DMY, MDY, YMD };

DateOrder dateOrder(const QString& format) {
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'd':
            return DateOrder::DMY;
        case u'm':
            return DateOrder::MDY;
        case u'y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

int currentYear() {
    return QDate::currentDate().year();
}

int expandTwoDigitYear(int year, int window) {
    const int current = currentYear();
    if (window <= 0)
        return current / 100 * 100 + year;
    const int base = current - window;
    int result = base / 100 * 100 + year;
    if (result < base)
        result += 100;
    return result;
}

// Letters only, lower case: "a. m." and "A.M." both read as "am".
QString markerKey(const QString& text) {
    QString key;
    for (QChar c : text) {
        if (c.isLetter())
            key += c.toLower();
    }
    return key;
}

struct Scanner {
    const QString& s;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    void skipSpaces() {
        while (pos < s.size() && s.at(pos) == u' ')
            ++pos;
    }
    bool blankAhead() const { return pos < s.size() && s.at(pos).unicode() <= 32; }
    // Reads 1 to 9 digits; `digits` gets how many.
    bool number(int& value, int& digits) {
        skipSpaces();
        value = 0;
        digits = 0;
        while (pos < s.size() && s.at(pos) >= u'0' && s.at(pos) <= u'9') {
            if (++digits > 9)
                return false;
            value = value * 10 + (s.at(pos).unicode() - u'0');
            ++pos;
        }
        return digits > 0;
    }
    bool character(QChar c) {
        const qsizetype saved = pos;
        if (c != u' ')
            skipSpaces();
        if (pos < s.size() && s.at(pos) == c) {
            ++pos;
            return true;
        }
        pos = saved;
        return false;
    }
};

std::optional<TDateTime> scanDate(Scanner& sc, const FormatSettings& fs) {
    const QChar sep = orDefault(fs.dateSeparator, u'/');
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    if (!sc.number(n[0], len[0]) || !sc.character(sep) || !sc.number(n[1], len[1]))
        return std::nullopt;
    int parts = 2;
    if (sc.character(sep)) {
        if (!sc.number(n[2], len[2]))
            return std::nullopt;
        parts = 3;
    }
    int day, month, year, dayLen, monthLen, yearLen;
    const DateOrder order = dateOrder(fs.shortDateFormat);
    if (parts == 2) {
        const bool dayFirst = order == DateOrder::DMY;
        day = dayFirst ? n[0] : n[1];
        dayLen = dayFirst ? len[0] : len[1];
        month = dayFirst ? n[1] : n[0];
        monthLen = dayFirst ? len[1] : len[0];
        year = currentYear();
        yearLen = 4;
    } else {
        int d = 0, m = 1, y = 2;
        if (order == DateOrder::MDY) {
            m = 0;
            d = 1;
        } else if (order == DateOrder::YMD) {
            y = 0;
            m = 1;
            d = 2;
        }
        day = n[d];
        dayLen = len[d];
        month = n[m];
        monthLen = len[m];
        year = n[y];
        yearLen = len[y];
    }
    if (dayLen > 2 || monthLen > 2 || (yearLen != 2 && yearLen != 4))
        return std::nullopt;
    if (yearLen == 2)
        year = expandTwoDigitYear(year, fs.twoDigitYearCenturyWindow);
    return tryEncodeDate(year, month, day);
}

// A time up to the end of the text: h:n[:s[.z]] and an optional AM/PM marker.
std::optional<TDateTime> scanTime(Scanner& sc, const FormatSettings& fs) {
    const QChar sep = orDefault(fs.timeSeparator, u':');
    int hour, minute, second = 0, msec = 0, len;
    if (!sc.number(hour, len) || len > 2 || !sc.character(sep) || !sc.number(minute, len) ||
        len > 2)
        return std::nullopt;
    if (sc.character(sep)) {
        if (!sc.number(second, len) || len > 2)
            return std::nullopt;
        if (!sc.atEnd() &&
            (sc.s.at(sc.pos) == u'.' || sc.s.at(sc.pos) == orDefault(fs.decimalSeparator, u'.'))) {
            ++sc.pos;
            int scale = 100;
            int digits = 0;
            while (!sc.atEnd() && sc.s.at(sc.pos) >= u'0' && sc.s.at(sc.pos) <= u'9') {
                if (++digits > 3)
                    return std::nullopt;
                msec += (sc.s.at(sc.pos).unicode() - u'0') * scale;
                scale /= 10;
                ++sc.pos;
            }
            if (digits == 0)
                return std::nullopt;
        }
    }
    sc.skipSpaces();
    if (!sc.atEnd()) {
        const QString key = markerKey(sc.s.mid(sc.pos));
        QString am = markerKey(fs.timeAMString);
        QString pm = markerKey(fs.timePMString);
        int base;
        if (key == u"am" || (!am.isEmpty() && key == am))
            base = 0;
        else if (key == u"pm" || (!pm.isEmpty() && key == pm))
            base = 12;
        else
            return std::nullopt;
        if (hour == 0 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + base;
        sc.pos = sc.s.size();
    }
    return tryEncodeTime(hour, minute, second, msec);
}

// Whether a pattern (outside quotes) holds an AM/PM field, which makes the hours 12-hour.
bool hasAmPm(const QString& format) {
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'a' || c == u'A') {
            const QStringView rest = QStringView(format).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
                rest.startsWith(u"ampm", Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

void appendFormatted(QString& out, const QString& format, TDateTime value, const FormatSettings& fs,
                     int depth) {
    if (depth > 4)
        return;
    const DateParts date = decodeDate(value);
    const TimeParts time = decodeTime(value);
    const bool twelveHour = hasAmPm(format);
    const int dow = dayOfTheWeek(value) % 7; // 0 = Sunday
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        if (lc == u'a') {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = time.hour >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(3, 2) : rest.mid(0, 2);
                i += 5;
                lastToken = u'a';
                continue;
            }
            if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest.at(2) : rest.at(0);
                i += 3;
                lastToken = u'a';
                continue;
            }
            if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? (fs.timePMString.isEmpty() ? QStringLiteral("PM") : fs.timePMString)
                          : (fs.timeAMString.isEmpty() ? QStringLiteral("AM") : fs.timeAMString);
                i += 4;
                lastToken = u'a';
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (c == u'/') {
            out += orDefault(fs.dateSeparator, u'/');
            ++i;
            continue;
        }
        if (c == u':') {
            out += orDefault(fs.timeSeparator, u':');
            ++i;
            continue;
        }
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        qsizetype k = 1;
        while (i + k < n && format.at(i + k).toLower() == lc)
            ++k;
        switch (lc.unicode()) {
        case u'd':
            if (k == 1)
                out += QString::number(date.day);
            else if (k == 2)
                out += pad(date.day, 2);
            else if (k == 3)
                out += fs.shortDayNames[dow];
            else if (k == 4)
                out += fs.longDayNames[dow];
            else if (k == 5)
                appendFormatted(out, fs.shortDateFormat, value, fs, depth + 1);
            else
                appendFormatted(out, fs.longDateFormat, value, fs, depth + 1);
            break;
        case u'm':
            if (lastToken == u'h') {
                out += k == 1 ? QString::number(time.minute) : pad(time.minute, 2);
            } else if (k == 1) {
                out += QString::number(date.month);
            } else if (k == 2) {
                out += pad(date.month, 2);
            } else if (k == 3) {
                out += fs.shortMonthNames[date.month - 1];
            } else {
                out += fs.longMonthNames[date.month - 1];
            }
            break;
        case u'y':
            out += k <= 2 ? pad(date.year % 100, 2) : pad(date.year, 4);
            break;
        case u'h': {
            int hour = time.hour;
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += k == 1 ? QString::number(hour) : pad(hour, 2);
            break;
        }
        case u'n':
            out += k == 1 ? QString::number(time.minute) : pad(time.minute, 2);
            break;
        case u's':
            out += k == 1 ? QString::number(time.second) : pad(time.second, 2);
            break;
        case u'z':
            out += k >= 3 ? pad(time.msec, 3) : QString::number(time.msec);
            break;
        case u't':
            appendFormatted(out, k == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs,
                            depth + 1);
            break;
        case u'c':
            appendFormatted(out, fs.shortDateFormat, value, fs, depth + 1);
            if (timeOf(value) != 0) {
                out += u' ';
                appendFormatted(out, fs.longTimeFormat, value, fs, depth + 1);
            }
            break;
        default:
            out += format.mid(i, k);
            break;
        }
        lastToken = lc;
        i += k;
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct NumberText {
    bool negative = false;
    std::string intDigits, fracDigits;
    bool hasExponent = false;
    bool negativeExponent = false;
    std::string expDigits;
};

std::optional<NumberText> splitNumber(const QString& text, QChar decimal) {
    const QString t = trim(text);
    NumberText r;
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto isDigit = [&](qsizetype at) { return at < n && t.at(at) >= u'0' && t.at(at) <= u'9'; };
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        r.negative = t.at(i++) == u'-';
    while (isDigit(i))
        r.intDigits += char(t.at(i++).unicode());
    if (i < n && t.at(i) == decimal) {
        ++i;
        while (isDigit(i))
            r.fracDigits += char(t.at(i++).unicode());
    }
    if (r.intDigits.empty() && r.fracDigits.empty())
        return std::nullopt;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        ++i;
        r.hasExponent = true;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            r.negativeExponent = t.at(i++) == u'-';
        while (isDigit(i))
            r.expDigits += char(t.at(i++).unicode());
        if (r.expDigits.empty())
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return r;
}

template <typename Float> std::optional<Float> parseFloat(const QString& text, QChar decimal) {
    const auto parts = splitNumber(text, decimal);
    if (!parts)
        return std::nullopt;
    std::string ascii = parts->negative ? "-" : "";
    ascii += parts->intDigits.empty() ? "0" : parts->intDigits;
    if (!parts->fracDigits.empty())
        ascii += "." + parts->fracDigits;
    if (parts->hasExponent)
        ascii += std::string("e") + (parts->negativeExponent ? "-" : "") + parts->expDigits;
    Float value{};
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow fails: decide by the decimal magnitude.
        long long exponent = 0;
        for (char d : parts->expDigits) {
            exponent = exponent * 10 + (d - '0');
            if (exponent > 1'000'000'000)
                break;
        }
        if (parts->negativeExponent)
            exponent = -exponent;
        const auto firstInt = parts->intDigits.find_first_not_of('0');
        long long magnitude;
        if (firstInt != std::string::npos) {
            magnitude = static_cast<long long>(parts->intDigits.size() - firstInt) - 1 + exponent;
        } else {
            const auto firstFrac = parts->fracDigits.find_first_not_of('0');
            if (firstFrac == std::string::npos)
                return parts->negative ? -Float(0) : Float(0);
            magnitude = -static_cast<long long>(firstFrac) - 1 + exponent;
        }
        if (magnitude < 0)
            return parts->negative ? -Float(0) : Float(0);
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

// The general format with `precision` significant digits.
QString generalFormat(long double value, int precision, QChar decimal) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, precision - 1);
    const std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
    }
    const int exponent = std::stoi(text.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out = negative ? QStringLiteral("-") : QString();
    const auto len = static_cast<int>(digits.size());
    if (exponent < precision && exponent >= -5) {
        if (exponent >= 0) {
            const int intLen = exponent + 1;
            for (int i = 0; i < intLen; ++i)
                out += QChar(i < len ? digits[std::size_t(i)] : '0');
            if (len > intLen) {
                out += decimal;
                out += QString::fromLatin1(digits.substr(std::size_t(intLen)));
            }
        } else {
            out += u'0';
            out += decimal;
            out += QString(-exponent - 1, u'0');
            out += QString::fromLatin1(digits);
        }
    } else {
        out += QChar(digits[0]);
        if (len > 1) {
            out += decimal;
            out += QString::fromLatin1(digits.substr(1));
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------

FormatSettings FormatSettings::fromLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return invariant();
    FormatSettings fs;
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    fs.dateSeparator = qtDateSeparator(qtShortDate);
    fs.timeSeparator = qtTimeSeparator(qtLongTime);
    fs.shortDateFormat = translateQtPattern(qtShortDate, PatternKind::Date, fs.dateSeparator,
                                            fs.timeSeparator, true);
    fs.longDateFormat =
        translateQtPattern(locale.dateFormat(QLocale::LongFormat), PatternKind::Date,
                           fs.dateSeparator, fs.timeSeparator, false);
    fs.shortTimeFormat =
        translateQtPattern(locale.timeFormat(QLocale::ShortFormat), PatternKind::Time,
                           fs.dateSeparator, fs.timeSeparator, false);
    fs.longTimeFormat = translateQtPattern(qtLongTime, PatternKind::Time, fs.dateSeparator,
                                           fs.timeSeparator, false);
    fs.timeAMString = locale.amText();
    fs.timePMString = locale.pmText();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    fs.decimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
    fs.thousandSeparator = group.isEmpty() ? QChar(u',') : group.at(0);
    for (int m = 0; m < 12; ++m) {
        fs.shortMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::ShortFormat);
        fs.longMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt: 1 = Monday ... 7 = Sunday
        fs.shortDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

FormatSettings FormatSettings::invariant() {
    FormatSettings fs;
    fs.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, dd mmmm yyyy");
    fs.dateSeparator = u'/';
    fs.timeSeparator = u':';
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.timeAMString = QStringLiteral("AM");
    fs.timePMString = QStringLiteral("PM");
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
    fs.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    fs.longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                       "Thursday", "Friday", "Saturday"};
    return fs;
}

const FormatSettings& formatSettings() {
    return global();
}

void setFormatSettings(const FormatSettings& settings) {
    global() = settings;
}

void resetFormatSettings() {
    global() = loadFromEnvironment();
}

std::optional<TDateTime> tryStrToDate(const QString& text, const FormatSettings& fs) {
    const QString t = trim(text);
    Scanner sc{t};
    const auto date = scanDate(sc, fs);
    sc.skipSpaces();
    if (!date || !sc.atEnd())
        return std::nullopt;
    return date;
}

TDateTime strToDate(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToDate(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
}

std::optional<TDateTime> tryStrToDateTime(const QString& text, const FormatSettings& fs) {
    const QString t = trim(text);
    Scanner sc{t};
    if (const auto date = scanDate(sc, fs)) {
        if (sc.atEnd())
            return date;
        if (!sc.blankAhead())
            return std::nullopt;
        const auto time = scanTime(sc, fs);
        if (!time || !sc.atEnd())
            return std::nullopt;
        return composeDateTime(*date, *time);
    }
    Scanner timeOnly{t};
    const auto time = scanTime(timeOnly, fs);
    if (!time || !timeOnly.atEnd())
        return std::nullopt;
    return time;
}

TDateTime strToDateTime(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToDateTime(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

QString formatDateTime(const QString& format, TDateTime value, const FormatSettings& fs) {
    QString out;
    appendFormatted(out, format, value, fs, 0);
    return out;
}

QString dateToStr(TDateTime value, const FormatSettings& fs) {
    return formatDateTime(fs.shortDateFormat, value, fs);
}

QString dateTimeToStr(TDateTime value, const FormatSettings& fs) {
    return formatDateTime(QStringLiteral("c"), value, fs);
}

QString timeToStr(TDateTime value, const FormatSettings& fs) {
    return formatDateTime(fs.longTimeFormat, value, fs);
}

std::optional<double> tryStrToFloat(const QString& text, const FormatSettings& fs) {
    return parseFloat<double>(text, orDefault(fs.decimalSeparator, u'.'));
}

double strToFloat(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToFloat(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

std::optional<long double> tryStrToExtended(const QString& text, const FormatSettings& fs) {
    return parseFloat<long double>(text, orDefault(fs.decimalSeparator, u'.'));
}

long double strToExtended(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToExtended(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

QString floatToStr(long double value, const FormatSettings& fs) {
    return generalFormat(value, 15, orDefault(fs.decimalSeparator, u'.'));
}

QString floatToStrGeneral(long double value, int precision, const FormatSettings& fs) {
    return generalFormat(value, std::clamp(precision, 1, 18), orDefault(fs.decimalSeparator, u'.'));
}

namespace {

// Whole numbers; hexadecimal ("$" or "0x") reads as a `bits`-wide two's complement pattern, as
// the system reads it ("$FFFFFFFF" is -1 for a 32-bit integer).
std::optional<qint64> parseInteger(const QString& text, int bits) {
    const QString t = trim(text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    bool hex = false;
    if (i < n && t.at(i) == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && t.at(i) == u'0' && (t.at(i + 1) == u'x' || t.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return std::nullopt;
    uint64_t magnitude = 0;
    if (hex) {
        int count = 0;
        for (; i < n; ++i) {
            const char16_t c = t.at(i).unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0 || ++count > bits / 4)
                return std::nullopt;
            magnitude = magnitude * 16 + uint64_t(digit);
        }
        qint64 value = bits == 64 ? static_cast<qint64>(magnitude)
                                  : static_cast<qint64>(static_cast<int32_t>(uint32_t(magnitude)));
        if (negative) {
            if (value == std::numeric_limits<qint64>::min())
                return std::nullopt;
            value = -value;
        }
        return value;
    }
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<qint64>::max()) + 1
                                    : uint64_t(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const auto digit = uint64_t(c - u'0');
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

} // namespace

std::optional<qint64> tryStrToInt64(const QString& text) {
    return parseInteger(text, 64);
}

qint64 strToInt64(const QString& text) {
    if (const auto value = tryStrToInt64(text))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int strToInt(const QString& text) {
    const auto value = parseInteger(text, 32);
    if (value && *value >= std::numeric_limits<int>::min() &&
        *value <= std::numeric_limits<int>::max())
        return static_cast<int>(*value);
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace varnel
