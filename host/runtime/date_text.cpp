#include "date_text.h"

#include "exception.h"
#include "text.h"

#include <QDate>

#include <array>
#include <initializer_list>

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

// ---------------------------------------------------------------------------------------------
// Reading text back by the pattern that wrote it

// Bidirectional and other invisible format marks (the right-to-left mark around Arabic dates).
bool isFormatMark(QChar c) {
    return c.category() == QChar::Other_Format;
}

bool isBlankOrSpace(QChar c) {
    return c.unicode() <= 32 || c.isSpace();
}

QString withoutFormatMarks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isFormatMark(c))
            out += c;
    }
    return out;
}

// Reads a text as appendFormatted writes it with the same pattern: the same tokens in the same
// order, literal text and names in any case, blanks loosely. It gives the fields it found.
class PatternReader {
public:
    PatternReader(const QString& text, const FormatSettings& fs)
        : m_s(text)
        , m_fs(fs) {}

    std::optional<TDateTime> read(const QString& format) {
        if (!readPattern(format, 0))
            return std::nullopt;
        skipIgnorable();
        if (m_pos != m_s.size())
            return std::nullopt;
        return result();
    }

private:
    QStringView m_s;
    const FormatSettings& m_fs;
    qsizetype m_pos = 0;
    int m_year = -1, m_month = -1, m_day = -1, m_yearDigits = 4;
    int m_hour = -1, m_minute = 0, m_second = 0, m_msec = 0;
    std::optional<bool> m_pm;

    void skipIgnorable() {
        while (m_pos < m_s.size() && (isBlankOrSpace(m_s.at(m_pos)) || isFormatMark(m_s.at(m_pos))))
            ++m_pos;
    }
    void skipMarks() {
        while (m_pos < m_s.size() && isFormatMark(m_s.at(m_pos)))
            ++m_pos;
    }

    bool literal(QStringView text) {
        for (QChar c : text) {
            if (isFormatMark(c))
                continue;
            if (isBlankOrSpace(c)) {
                skipIgnorable();
                continue;
            }
            skipMarks();
            if (m_pos >= m_s.size() || m_s.at(m_pos).toCaseFolded() != c.toCaseFolded())
                return false;
            ++m_pos;
        }
        return true;
    }

    // One of the texts (the longest that fits); its index, or -1.
    template <typename Texts> int oneOf(const Texts& texts) {
        skipMarks();
        int best = -1;
        qsizetype bestLength = 0;
        int index = 0;
        for (const QString& t : texts) {
            if (!t.isEmpty() && t.size() > bestLength &&
                m_s.mid(m_pos).startsWith(t, Qt::CaseInsensitive)) {
                best = index;
                bestLength = t.size();
            }
            ++index;
        }
        m_pos += bestLength;
        return best;
    }

    bool number(int& value, int minDigits, int maxDigits, int* digits = nullptr) {
        skipMarks();
        int n = 0;
        value = 0;
        while (n < maxDigits && m_pos < m_s.size() && m_s.at(m_pos) >= u'0' &&
               m_s.at(m_pos) <= u'9') {
            value = value * 10 + (m_s.at(m_pos).unicode() - u'0');
            ++m_pos;
            ++n;
        }
        if (digits)
            *digits = n;
        return n >= minDigits;
    }

    bool marker(QStringView am, QStringView pm) {
        const std::array<QString, 2> texts = {am.toString(), pm.toString()};
        const int found = oneOf(texts);
        if (found < 0)
            return false;
        m_pm = found == 1;
        return true;
    }

    bool readPattern(const QString& format, int depth) {
        if (depth > 4)
            return true;
        QChar lastToken;
        const qsizetype n = format.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = format.at(i);
            if (c == u'\'' || c == u'"') {
                const qsizetype close = format.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? n : close;
                if (!literal(QStringView(format).mid(i + 1, end - i - 1)))
                    return false;
                i = end + 1;
                continue;
            }
            const QChar lc = c.toLower();
            if (lc == u'a') {
                const QStringView rest = QStringView(format).mid(i);
                if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                    if (!marker(rest.mid(0, 2), rest.mid(3, 2)))
                        return false;
                    i += 5;
                } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                    if (!marker(rest.mid(0, 1), rest.mid(2, 1)))
                        return false;
                    i += 3;
                } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                    const QString am =
                        m_fs.timeAMString.isEmpty() ? QStringLiteral("AM") : m_fs.timeAMString;
                    const QString pm =
                        m_fs.timePMString.isEmpty() ? QStringLiteral("PM") : m_fs.timePMString;
                    if (!marker(am, pm))
                        return false;
                    i += 4;
                } else {
                    if (!literal(QStringView(format).mid(i, 1)))
                        return false;
                    ++i;
                    continue;
                }
                lastToken = u'a';
                continue;
            }
            if (c == u'/' || c == u':') {
                const QChar sep =
                    c == u'/' ? m_fs.dateSeparatorOrSlash() : m_fs.timeSeparatorOrColon();
                if (!literal(QStringView(&sep, 1)))
                    return false;
                ++i;
                continue;
            }
            if (!c.isLetter()) {
                if (!literal(QStringView(format).mid(i, 1)))
                    return false;
                ++i;
                continue;
            }
            qsizetype k = 1;
            while (i + k < n && format.at(i + k).toLower() == lc)
                ++k;
            bool ok = true;
            switch (lc.unicode()) {
            case u'd':
                if (k <= 2)
                    ok = number(m_day, 1, 2);
                else if (k == 3)
                    ok = oneOf(m_fs.shortDayNames) >= 0;
                else if (k == 4)
                    ok = oneOf(m_fs.longDayNames) >= 0;
                else
                    ok =
                        readPattern(k == 5 ? m_fs.shortDateFormat : m_fs.longDateFormat, depth + 1);
                break;
            case u'm':
                if (lastToken == u'h') {
                    ok = number(m_minute, 1, 2);
                } else if (k <= 2) {
                    ok = number(m_month, 1, 2);
                } else {
                    const int found = oneOf(k == 3 ? m_fs.shortMonthNames : m_fs.longMonthNames);
                    ok = found >= 0;
                    m_month = found + 1;
                }
                break;
            case u'y':
                ok = k <= 2 ? number(m_year, 2, 2, &m_yearDigits)
                            : number(m_year, 4, 4, &m_yearDigits);
                break;
            case u'h':
                ok = number(m_hour, 1, 2);
                break;
            case u'n':
                ok = number(m_minute, 1, 2);
                break;
            case u's':
                ok = number(m_second, 1, 2);
                break;
            case u'z':
                ok = k >= 3 ? number(m_msec, 3, 3) : number(m_msec, 1, 3);
                break;
            case u't':
                ok = readPattern(k == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat, depth + 1);
                break;
            case u'c':
                ok = readPattern(m_fs.shortDateFormat, depth + 1);
                skipIgnorable();
                if (ok && m_pos < m_s.size())
                    ok = readPattern(m_fs.longTimeFormat, depth + 1);
                break;
            default:
                ok = literal(QStringView(format).mid(i, k));
                break;
            }
            if (!ok)
                return false;
            lastToken = lc;
            i += k;
        }
        return true;
    }

    std::optional<TDateTime> result() const {
        const bool hasDate = m_year >= 0 || m_month >= 0 || m_day >= 0;
        std::optional<TDateTime> date = 0.0;
        if (hasDate) {
            int year = m_year < 0 ? currentYear() : m_year;
            if (m_year >= 0 && m_yearDigits <= 2)
                year = expandTwoDigitYear(year, m_fs.twoDigitYearCenturyWindow);
            date = tryEncodeDate(year, m_month < 0 ? 1 : m_month, m_day < 0 ? 1 : m_day);
            if (!date)
                return std::nullopt;
        }
        int hour = m_hour < 0 ? 0 : m_hour;
        if (m_pm) {
            if (hour == 0 || hour > 12)
                return std::nullopt;
            hour = hour % 12 + (*m_pm ? 12 : 0);
        }
        const auto time = tryEncodeTime(hour, m_minute, m_second, m_msec);
        if (!time)
            return std::nullopt;
        if (m_hour < 0 && hasDate)
            return date;
        return hasDate ? composeDateTime(*date, *time) : *time;
    }
};

// The first of the patterns that reads the whole text.
std::optional<TDateTime> readByPatterns(const QString& text, std::initializer_list<QString> formats,
                                        const FormatSettings& fs) {
    for (const QString& format : formats) {
        if (const auto value = PatternReader(text, fs).read(format))
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<TDateTime> tryStrToDate(const QString& text, const FormatSettings& fs) {
    const QString t = trim(withoutFormatMarks(text));
    Scanner sc{t};
    const auto date = scanDate(sc, fs);
    sc.skipSpaces();
    if (date && sc.atEnd())
        return date;
    // What dateToStr wrote, where the short format holds more than day, month and year.
    return readByPatterns(trim(text), {QStringLiteral("ddddd")}, fs);
}

TDateTime strToDate(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToDate(text, fs))
        return *value;
    throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
}

namespace {

std::optional<TDateTime> scanDateTime(const QString& t, const FormatSettings& fs) {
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

} // namespace

std::optional<TDateTime> tryStrToDateTime(const QString& text, const FormatSettings& fs) {
    if (const auto value = scanDateTime(trim(withoutFormatMarks(text)), fs))
        return value;
    // What dateTimeToStr and timeToStr wrote, where the formats hold more than the numbers
    // (a marker before the hour, words between the fields, a trailing separator).
    return readByPatterns(trim(text),
                          {QStringLiteral("ddddd tt"), QStringLiteral("ddddd t"),
                           QStringLiteral("ddddd"), QStringLiteral("tt"), QStringLiteral("t")},
                          fs);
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
