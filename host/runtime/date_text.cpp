/*
 * Turns date and time values into text by a pattern, and text back into values. One tokenizer
 * splits the pattern for both directions, so the writer and the pattern reader agree on what each
 * letter means. Reading first tries a scanner that takes plain numbers in the order the short date
 * format gives; when that does not accept the whole text, the text is read again by the patterns
 * the writing functions use. The try functions return an empty optional when both ways fail, and
 * their throwing counterparts turn that into a ConversionError.
 */
#include "date_text.h"

#include "exception.h"
#include "text.h"

#include <QDate>

#include <array>
#include <initializer_list>

namespace varnel {

namespace {

// Zeros fill up to the width, but a longer value is not cut: 7 at width 2 gives 07, and 2024 at
// width 2 stays 2024.
QString pad(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

enum class DateOrder { DMY, MDY, YMD };

// One element of a pattern in the system's letters, as both the writer and the reader see it.
struct PatternToken {
    enum Kind { Text, DateSeparator, TimeSeparator, AmPm, Field } kind;
    QStringView text;   // Text: as is; AmPm: "am/pm", "a/p" or "ampm" as the pattern spells it
    char16_t field = 0; // Field: d m y h n s z t c (lower case; an m right after an hour is n)
    // How often the letter repeats, which picks the form: for day 5, d writes 5 and dd writes 05.
    // It stays 0 for the other kinds.
    qsizetype count = 0;
};

// Calls visit(token) for each element in order while it returns true; whether all were visited.
template <typename Visit> bool forEachToken(const QString& format, Visit visit) {
    const QStringView f(format);
    // The last letter run seen, which tells minutes from months. Separators and quoted text leave
    // it alone, so the mm in hh:mm is minutes, while in hh:ss mm the s has come between and mm is
    // the month.
    QChar lastToken;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f.at(i);
        PatternToken token{PatternToken::Text, f.mid(i, 1)};
        qsizetype length = 1;
        if (c == u'\'' || c == u'"') {
            const qsizetype close = f.indexOf(c, i + 1);
            // A quote without its partner takes the rest of the pattern as text. length then runs
            // one past the end, which simply ends the loop.
            const qsizetype end = close < 0 ? n : close;
            token.text = f.mid(i + 1, end - i - 1);
            length = end + 1 - i;
        } else if (c == u'a' || c == u'A') {
            const QStringView rest = f.mid(i);
            // An a that starts none of these spellings stays a one-character text.
            for (QStringView marker : {u"am/pm", u"a/p", u"ampm"}) {
                if (rest.startsWith(marker, Qt::CaseInsensitive)) {
                    token = {PatternToken::AmPm, rest.first(marker.size())};
                    length = marker.size();
                    lastToken = u'a';
                    break;
                }
            }
        } else if (c == u'/' || c == u':') {
            token.kind = c == u'/' ? PatternToken::DateSeparator : PatternToken::TimeSeparator;
        } else if (c.isLetter()) {
            const QChar lc = c.toLower();
            // A run of one letter is a single token in whatever case, so MM and mM both count 2.
            while (i + length < n && f.at(i + length).toLower() == lc)
                ++length;
            token.text = f.mid(i, length);
            // A run of any other letter stays Text and is copied or matched as it stands.
            if (QStringView(u"dmyhnsztc").contains(lc)) {
                token.kind = PatternToken::Field;
                token.field = (lc == u'm' && lastToken == u'h') ? u'n' : lc.unicode();
                token.count = length;
            }
            lastToken = lc;
        }
        if (!visit(token))
            return false;
        i += length;
    }
    return true;
}

// The order of the first day, month or year field (month first when there is none).
DateOrder dateOrder(const QString& format) {
    DateOrder order = DateOrder::MDY;
    // The visitor returns false to stop at the first field that decides, so yyyy-mm-dd gives YMD.
    // An m after an hour arrives as n and does not count as a month.
    forEachToken(format, [&](const PatternToken& t) {
        if (t.kind != PatternToken::Field)
            return true;
        if (t.field == u'd')
            order = DateOrder::DMY;
        else if (t.field == u'y')
            order = DateOrder::YMD;
        else if (t.field != u'm')
            return true;
        return false;
    });
    return order;
}

int currentYear() {
    return QDate::currentDate().year();
}

// Places a two-digit year in the hundred years that begin window years before the current one. If
// the current year is 2030 and the window 50, base is 1980: 85 stays 1985, while 79 first gives
// 1979, which is below base, and so becomes 2079. A window of 0 or less takes the current century,
// so 85 gives 2085.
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

// Reads a text from left to right, with pos at the next character to take. It refers to the
// caller's string, which must outlive it. A failed character() puts pos back; a failed number()
// leaves it where it stopped.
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
            // Nine digits at most keep value within an int, since 999999999 still fits.
            if (++digits > 9)
                return false;
            value = value * 10 + (s.at(pos).unicode() - u'0');
            ++pos;
        }
        return digits > 0;
    }
    bool character(QChar c) {
        const qsizetype saved = pos;
        // Spaces before the wanted character are passed over, so "5 / 3" reads like "5/3". When a
        // space is itself wanted, skipping would use it up.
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

// Reads two or three numbers joined by the date separator and then gives them their meaning by the
// order of the short date format. Text after the last number is left for the caller to judge. The
// digit counts are kept next to the values because 24 and 0024 are equal as numbers but not as
// years.
std::optional<TDateTime> scanDate(Scanner& sc, const FormatSettings& fs) {
    const QChar sep = fs.dateSeparatorOrSlash();
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    if (!sc.number(n[0], len[0]) || !sc.character(sep) || !sc.number(n[1], len[1]))
        return std::nullopt;
    int parts = 2;
    // The third number is optional, but a separator after the second one demands it: with / as the
    // separator, 5/3/ is rejected.
    if (sc.character(sep)) {
        if (!sc.number(n[2], len[2]))
            return std::nullopt;
        parts = 3;
    }
    int day, month, year, dayLen, monthLen, yearLen;
    const DateOrder order = dateOrder(fs.shortDateFormat);
    if (parts == 2) {
        // With two numbers a year-first format reads month, then day, just as a month-first one
        // does: 3/5 is 5 March of the current year. Only a day-first format makes it 3 May.
        const bool dayFirst = order == DateOrder::DMY;
        day = dayFirst ? n[0] : n[1];
        dayLen = dayFirst ? len[0] : len[1];
        month = dayFirst ? n[1] : n[0];
        monthLen = dayFirst ? len[1] : len[0];
        year = currentYear();
        // Keeps the current year, which is already whole, out of the two-digit expansion below.
        yearLen = 4;
    } else {
        // Positions of day, month and year within n and len, set for day-first order and changed
        // for the other two. With YMD, 2024/03/05 takes the year from position 0 and the day from
        // position 2.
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
    // The digit counts are checked, not the values: 5/3/024 fails because its year has three
    // digits.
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
    // Hour and minutes are both required, with one or two digits each, so a lone hour is not a
    // time.
    if (!sc.number(hour, len) || len > 2 || !sc.character(sep) || !sc.number(minute, len) ||
        len > 2)
        return std::nullopt;
    if (sc.character(sep)) {
        if (!sc.number(second, len) || len > 2)
            return std::nullopt;
        // A point starts the fraction whatever the decimal separator is. Each digit counts by its
        // place, so .5 is 500 ms and .05 is 50 ms; a fourth digit, or none at all, rejects the
        // time.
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
        // The whole remainder has to be the marker. English am and pm are accepted whatever the
        // settings say. The isEmpty() tests keep an empty setting from matching a remainder
        // without letters, such as the 45 in "10:30 45", whose key is empty too.
        if (key == u"am" || (!am.isEmpty() && key == am))
            base = 0;
        else if (key == u"pm" || (!pm.isEmpty() && key == pm))
            base = 12;
        else
            return std::nullopt;
        if (hour == 0 || hour > 12)
            return std::nullopt;
        // The remainder by 12 turns 12 into 0 before base is added: 12 AM becomes 0, 12 PM becomes
        // 12 and 3 PM becomes 15.
        hour = hour % 12 + base;
        // The marker took all that was left, and the callers test atEnd() to accept the time.
        sc.pos = sc.s.size();
    }
    return tryEncodeTime(hour, minute, second, msec);
}

// Whether a pattern (outside quotes) holds an AM/PM field, which makes the hours 12-hour.
bool hasAmPm(const QString& format) {
    // The walk stops with false at the first AM/PM token, hence the negation.
    return !forEachToken(format,
                         [](const PatternToken& t) { return t.kind != PatternToken::AmPm; });
}

// Appends the value to out as the pattern asks. ddddd and longer, t, tt and c stand for other
// formats in fs and are written by calling this again one level deeper. The 12-hour test is made
// for each pattern by itself, so an AM/PM marker in a nested time format does not change the hours
// of the outer one.
void appendFormatted(QString& out, const QString& format, TDateTime value, const FormatSettings& fs,
                     int depth) {
    // A format in fs may name itself, for instance a short date format that holds ddddd. Levels 0
    // to 4 are written and deeper ones add nothing, which ends the recursion.
    if (depth > 4)
        return;
    const DateParts date = decodeDate(value);
    const TimeParts time = decodeTime(value);
    const bool twelveHour = hasAmPm(format);
    const int dow = dayOfTheWeek(value) % 7; // 0 = Sunday
    const bool pm = time.hour >= 12;
    forEachToken(format, [&](const PatternToken& t) {
        const qsizetype k = t.count;
        switch (t.kind) {
        case PatternToken::Text:
            out += t.text;
            return true;
        case PatternToken::DateSeparator:
            out += fs.dateSeparatorOrSlash();
            return true;
        case PatternToken::TimeSeparator:
            out += fs.timeSeparatorOrColon();
            return true;
        case PatternToken::AmPm:
            // The length tells the spellings apart: 5 for am/pm, 3 for a/p and 4 for ampm. The
            // first two copy their letters from the pattern and so keep its case; ampm takes the
            // strings of fs, or AM and PM where those are empty.
            if (t.text.size() == 5)
                out += pm ? t.text.mid(3, 2) : t.text.first(2);
            else if (t.text.size() == 3)
                out += pm ? t.text.at(2) : t.text.at(0);
            else
                out += pm ? (fs.timePMString.isEmpty() ? QStringLiteral("PM") : fs.timePMString)
                          : (fs.timeAMString.isEmpty() ? QStringLiteral("AM") : fs.timeAMString);
            return true;
        case PatternToken::Field:
            break;
        }
        switch (t.field) {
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
            if (k == 1)
                out += QString::number(date.month);
            else if (k == 2)
                out += pad(date.month, 2);
            else if (k == 3)
                out += fs.shortMonthNames[date.month - 1];
            else
                out += fs.longMonthNames[date.month - 1];
            break;
        case u'y':
            // One or two letters write the last two digits, so 2005 becomes 05; three or more
            // write at least four.
            out += k <= 2 ? pad(date.year % 100, 2) : pad(date.year, 4);
            break;
        case u'h': {
            int hour = time.hour;
            if (twelveHour) {
                // Midnight and noon both show as 12, and 15 shows as 3.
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
            // With fewer than three letters there is no padding: 7 ms is 7 by z and 007 by zzz.
            out += k >= 3 ? pad(time.msec, 3) : QString::number(time.msec);
            break;
        case u't':
            appendFormatted(out, k == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs,
                            depth + 1);
            break;
        case u'c':
            appendFormatted(out, fs.shortDateFormat, value, fs, depth + 1);
            // A value at exactly midnight is written as a date alone, and the reader's c field
            // allows for the missing time.
            if (timeOf(value) != 0) {
                out += u' ';
                appendFormatted(out, fs.longTimeFormat, value, fs, depth + 1);
            }
            break;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Reading text back by the pattern that wrote it

// Bidirectional and other invisible format marks (the right-to-left mark around Arabic dates).
bool isFormatMark(QChar c) {
    return c.category() == QChar::Other_Format;
}

// Control characters count as blanks here, and so do Unicode spaces such as the no-break space.
bool isBlankOrSpace(QChar c) {
    return c.unicode() <= 32 || c.isSpace();
}

// Prepares text for Scanner, which skips plain spaces only and would stop at an invisible mark.
// PatternReader passes over the marks itself.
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
    // Holds a view of the text and a reference to the settings, so both must outlive the reader.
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
    // -1 stands for a field that was not read, which result() fills in or uses to tell a date from
    // a time. Minutes, seconds and milliseconds start at 0 because that is what a missing one
    // counts as.
    int m_year = -1, m_month = -1, m_day = -1, m_yearDigits = 4;
    int m_hour = -1, m_minute = 0, m_second = 0, m_msec = 0;
    // Empty while no marker has been read; otherwise true for PM.
    std::optional<bool> m_pm;

    void skipIgnorable() {
        while (m_pos < m_s.size() && (isBlankOrSpace(m_s.at(m_pos)) || isFormatMark(m_s.at(m_pos))))
            ++m_pos;
    }
    void skipMarks() {
        while (m_pos < m_s.size() && isFormatMark(m_s.at(m_pos)))
            ++m_pos;
    }

    // Matches pattern text without regard to case. A blank in the pattern takes any run of blanks
    // in the text, even none. After a mismatch the position is not put back, because the whole
    // read fails with it.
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
            // The longest match wins because one name can begin another: with both "mar" and
            // "marzo" in the list, "marzo" is taken whole. Empty names are left out, and of equal
            // matches the first stays.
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

    // Stops at maxDigits, so fields without a separator come apart: 20240305 read by yyyymmdd
    // gives 2024, 3 and 5. Fewer digits than minDigits make it fail.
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
        // The AM text is at index 0 and the PM text at index 1.
        m_pm = found == 1;
        return true;
    }

    bool readPattern(const QString& format, int depth) {
        // The writer adds nothing at this depth, so there is nothing to read and the pattern
        // counts as matched.
        if (depth > 4)
            return true;
        return forEachToken(format, [&](const PatternToken& t) { return readToken(t, depth); });
    }

    bool readToken(const PatternToken& t, int depth) {
        const qsizetype k = t.count;
        switch (t.kind) {
        case PatternToken::Text:
            return literal(t.text);
        case PatternToken::DateSeparator:
        case PatternToken::TimeSeparator: {
            const QChar sep = t.kind == PatternToken::DateSeparator ? m_fs.dateSeparatorOrSlash()
                                                                    : m_fs.timeSeparatorOrColon();
            // Going through literal() lets a separator that is itself a blank match loosely.
            return literal(QStringView(&sep, 1));
        }
        case PatternToken::AmPm:
            if (t.text.size() == 5)
                return marker(t.text.first(2), t.text.mid(3, 2));
            if (t.text.size() == 3)
                return marker(t.text.first(1), t.text.mid(2, 1));
            return marker(m_fs.timeAMString.isEmpty() ? QStringLiteral("AM") : m_fs.timeAMString,
                          m_fs.timePMString.isEmpty() ? QStringLiteral("PM") : m_fs.timePMString);
        case PatternToken::Field:
            break;
        }
        switch (t.field) {
        case u'd':
            // One or two digits are taken whatever the letter count, so 5 also reads where dd
            // would write 05.
            if (k <= 2)
                return number(m_day, 1, 2);
            // A weekday name has to match, but it is not kept, and result() builds the date
            // without it.
            if (k == 3)
                return oneOf(m_fs.shortDayNames) >= 0;
            if (k == 4)
                return oneOf(m_fs.longDayNames) >= 0;
            return readPattern(k == 5 ? m_fs.shortDateFormat : m_fs.longDateFormat, depth + 1);
        case u'm':
            if (k <= 2)
                return number(m_month, 1, 2);
            // oneOf() counts from 0 and gives -1 for no match, so adding 1 makes the first month 1
            // and a miss 0, which the next line rejects.
            m_month = oneOf(k == 3 ? m_fs.shortMonthNames : m_fs.longMonthNames) + 1;
            return m_month > 0;
        case u'y':
            // Exactly two or exactly four digits. The count is remembered so that result() expands
            // only the short form.
            return k <= 2 ? number(m_year, 2, 2, &m_yearDigits)
                          : number(m_year, 4, 4, &m_yearDigits);
        case u'h':
            return number(m_hour, 1, 2);
        case u'n':
            return number(m_minute, 1, 2);
        case u's':
            return number(m_second, 1, 2);
        case u'z':
            // A plain number of milliseconds, as the writer puts it: 5 read by z is 5 ms, whereas
            // scanTime() takes .5 as 500 ms.
            return k >= 3 ? number(m_msec, 3, 3) : number(m_msec, 1, 3);
        case u't':
            return readPattern(k == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat, depth + 1);
        case u'c':
            if (!readPattern(m_fs.shortDateFormat, depth + 1))
                return false;
            // The text may end after the date, since the writer leaves out a midnight time.
            // Anything left must read as the long time format.
            skipIgnorable();
            return m_pos >= m_s.size() || readPattern(m_fs.longTimeFormat, depth + 1);
        }
        return true;
    }

    // Builds the value from the fields that were read. Without a date field it is the time alone,
    // and with a date but no hour it is the date alone. A missing year is the current one and a
    // missing month or day is 1, so 03/2024 read by mm/yyyy gives 1 March 2024.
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
            // A marker needs an hour from 1 to 12. When the pattern gave no hour, hour is 0 here
            // and the marker makes the read fail.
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
    // The order of the list decides when several patterns would fit. Each one gets a new reader,
    // because a failed read leaves its position and some fields already set.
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
    // scanDate() stops after the last number, so this end test is what turns away trailing text
    // such as the time in "5/3/2024 10:20".
    if (date && sc.atEnd())
        return date;
    // What dateToStr wrote, where the short format holds more than day, month and year.
    return readByPatterns(trim(text), {QStringLiteral("ddddd")}, fs);
}

TDateTime strToDate(const QString& text, const FormatSettings& fs) {
    if (const auto value = tryStrToDate(text, fs))
        return *value;
    // The message quotes the text as it was passed in, with its blanks and marks.
    throw ConversionError(QStringLiteral("'%1' no es una fecha válida").arg(text));
}

namespace {

// Accepts a date, a date with a time, or a time alone, and in each case the whole text must be
// used up. Once a date has been read, a bad remainder fails at once; the time-only attempt is for
// text that does not begin with a date.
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
    // Starts again at the first character, because the failed date attempt has already moved sc.
    Scanner timeOnly{t};
    const auto time = scanTime(timeOnly, fs);
    if (!time || !timeOnly.atEnd())
        return std::nullopt;
    return time;
}

} // namespace

std::optional<TDateTime> tryStrToDateTime(const QString& text, const FormatSettings& fs) {
    // Plain numbers are tried first, on text without marks. The patterns then get the text with
    // its marks still in it.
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
    throw ConversionError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
}

// Starts at depth 0, which leaves four levels for formats nested in this one.
QString formatDateTime(const QString& format, TDateTime value, const FormatSettings& fs) {
    QString out;
    appendFormatted(out, format, value, fs, 0);
    return out;
}

QString dateToStr(TDateTime value, const FormatSettings& fs) {
    // tryStrToDate() reads this back with ddddd, which stands for the same short date format.
    return formatDateTime(fs.shortDateFormat, value, fs);
}

QString dateTimeToStr(TDateTime value, const FormatSettings& fs) {
    // c gives the short date, then a space and the long time unless the time is zero. In
    // tryStrToDateTime() the patterns "ddddd tt" and "ddddd" cover these two forms.
    return formatDateTime(QStringLiteral("c"), value, fs);
}

QString timeToStr(TDateTime value, const FormatSettings& fs) {
    // The tt pattern in tryStrToDateTime() stands for this same long time format.
    return formatDateTime(fs.longTimeFormat, value, fs);
}

} // namespace varnel
