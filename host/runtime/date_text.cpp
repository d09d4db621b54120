#include "date_text.h"

#include "exception.h"
#include "text.h"

#include <QDate>

namespace varnel {

namespace {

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
    const QChar sep = fs.dateSeparatorOrSlash();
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
    const QChar sep = fs.timeSeparatorOrColon();
    int hour, minute, second = 0, msec = 0, len;
    if (!sc.number(hour, len) || len > 2 || !sc.character(sep) || !sc.number(minute, len) ||
        len > 2)
        return std::nullopt;
    if (sc.character(sep)) {
        if (!sc.number(second, len) || len > 2)
            return std::nullopt;
        if (!sc.atEnd() &&
            (sc.s.at(sc.pos) == u'.' || sc.s.at(sc.pos) == fs.decimalSeparatorOrPoint())) {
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
            out += fs.dateSeparatorOrSlash();
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.timeSeparatorOrColon();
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

} // namespace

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

} // namespace varnel
