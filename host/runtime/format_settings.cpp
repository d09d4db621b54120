/*
 * Derives date, time, name and money formats from a QLocale and holds the one set the process
 * shares. fromLocale picks the separators out of Qt's patterns first, because translateQtPattern
 * needs them to tell a separator from plain text. The shared set is loaded on first use from
 * userLocale; setFormatSettings and resetFormatSettings overwrite it in place, so a reference from
 * formatSettings sees the new values.
 */
#include "format_settings.h"

#include "text.h"

#include <algorithm>

namespace varnel {

namespace {

// ---------------------------------------------------------------------------------------------
// QLocale patterns to the system's pattern letters

enum class PatternKind { Date, Time };

// Uses whichever quote mark the text does not contain: de becomes 'de', and o'clock becomes
// "o'clock".
QString quoteLiteral(const QString& text) {
    if (text.isEmpty())
        return {};
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    // With both marks present no single pair can hold the text, so it is quoted character by
    // character, an apostrophe in double quotes and the rest in single ones.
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
        // A right-to-left mark before the separator is no separator.
        if (quoted || c.isLetter() || c.category() == QChar::Other_Format)
            continue;
        if (c == u' ') {
            // A blank is only a fallback: "d. M. yyyy" must give the dot, while "d MMM yyyy" has
            // nothing better than the blank.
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
            // Only the first hour field counts. When a letter, quote or blank follows it, or
            // nothing does, the colon is used.
            break;
        }
    }
    return u':';
}

// Rewrites a Qt pattern token by token, so "dd.MM.yyyy" with '.' as dateSep becomes "dd/mm/yyyy".
// Literal text collects in literal and must be flushed before anything else goes to out, or it
// would land after the token it preceded; collecting it also puts neighbouring pieces into one
// quoted run.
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
            // The marker may be one letter or two (a, ap, AP), and its case is dropped. AMPM is
            // also what marks the clock as 12-hour, since h and H both become h below.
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
            // From here on i is past the whole run of equal letters; the time zone case relies on
            // that to look at the character after it.
            i += k;
            QString token;
            switch (c.unicode()) {
            case u'd':
                token = QString(qMin<qsizetype>(k, 4), u'd');
                break;
            case u'M':
            case u'L':
                // Qt tells month from minute by case, but the target letters ignore case, so
                // months become m and minutes n.
                token = QString(qMin<qsizetype>(k, 4), u'm');
                break;
            case u'y':
                // Only a run of one or two y can stay short, and fourDigitYear widens that as
                // well.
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
                // The opening bracket was already copied to out, and qt.at(i) is the character
                // after the t. For "H:mm:ss (t)" both brackets go, then the blank, leaving
                // "h:nn:ss".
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
                // Letters with no meaning here are kept as text. They stay pending, so the
                // continue skips the flush and the token.
                literal += QString(k, c);
                continue;
            }
            flushLiteral();
            out += token;
            continue;
        }
        ++i;
        // The locale's own separator becomes the placeholder / or :, which is replaced by the
        // separator in the settings when formatting. Changing dateSeparator later therefore
        // changes the output without touching the pattern.
        if (kind == PatternKind::Date && c == dateSep) {
            flushLiteral();
            out += u'/';
        } else if (kind == PatternKind::Time && c == timeSep) {
            flushLiteral();
            out += u':';
        } else if (c == u'/' || c == u':' || c == u'"') {
            // These characters have a meaning in the target pattern, so where they are plain text
            // they must be quoted.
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
    return FormatSettings::fromLocale(userLocale());
}

// Where the locale puts its symbol and how many decimals it writes, read off its own money text.
void readCurrency(const QLocale& locale, FormatSettings& fs) {
    fs.currencyString = locale.currencySymbol();
    // The sample amount shows the layout: "1,00 €" has the digit at 0 and the symbol at 5.
    const QString one = locale.toCurrencyString(1.0);
    const qsizetype symbol = one.indexOf(fs.currencyString);
    const qsizetype digit = one.indexOf(u'1');
    // An empty symbol would be found at position 0, hence the separate test. Leaving here keeps
    // the currencyFormat and currencyDecimals that fs came with, though currencyString is already
    // set.
    if (symbol < 0 || digit < 0 || fs.currencyString.isEmpty())
        return;
    const bool before = symbol < digit;
    // For a trailing symbol this stretch includes the decimals, as in ",00 ", which does no harm
    // because only blanks are looked for.
    const QString between = before ? one.mid(symbol + fs.currencyString.size(),
                                             digit - symbol - fs.currencyString.size())
                                   : one.mid(digit + 1, symbol - digit - 1);
    const bool spaced =
        std::any_of(between.begin(), between.end(), [](QChar c) { return c.isSpace(); });
    // 0 is symbol first, 1 symbol last, and 2 more means a blank between them, so "1,00 €" gives
    // 3.
    fs.currencyFormat = (before ? 0 : 1) + (spaced ? 2 : 0);
    const qsizetype point = one.indexOf(locale.decimalPoint(), digit);
    int decimals = 0;
    // Without a decimal point after the digit the count stays 0, as for a currency written in
    // whole units.
    if (point > digit)
        for (qsizetype i = point + locale.decimalPoint().size();
             i < one.size() && one.at(i).isDigit(); ++i)
            ++decimals;
    fs.currencyDecimals = decimals;
}

// Every text copied, so that nothing kept points into the memory of a module that set it.
FormatSettings ownedSettings(const FormatSettings& from) {
    // A plain copy still shares its string data with the source, which for a QStringLiteral is
    // static memory of the module that holds it.
    FormatSettings fs = from;
    // A text field added to FormatSettings has to be added to these lists too, or it would stay
    // shared.
    for (QString* text :
         {&fs.shortDateFormat, &fs.longDateFormat, &fs.shortTimeFormat, &fs.longTimeFormat,
          &fs.timeAMString, &fs.timePMString, &fs.currencyString})
        *text = ownedCopy(*text);
    for (auto* names : {&fs.shortMonthNames, &fs.longMonthNames})
        for (QString& name : *names)
            name = ownedCopy(name);
    for (auto* names : {&fs.shortDayNames, &fs.longDayNames})
        for (QString& name : *names)
            name = ownedCopy(name);
    return fs;
}

FormatSettings& global() {
    // Created on the first call, so the locale is not read during static initialisation.
    static FormatSettings settings = loadFromEnvironment();
    return settings;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool isKnownLocaleName(const QString& name) {
    // Drops encoding and modifier, so "es_ES.UTF-8@euro" is judged as "es_ES".
    QString base = name.trimmed().section(u'.', 0, 0).section(u'@', 0, 0);
    if (base == QLatin1String("C") || base == QLatin1String("POSIX"))
        return true;
    base.replace(u'-', u'_');
    const QStringList parts = base.split(u'_');
    // QLocale does not report an unknown name; it falls back to C or to another territory. The
    // name is known only if the locale that comes back has the parts that were asked for.
    const QLocale locale(base);
    if (parts.front().isEmpty() || locale.language() == QLocale::C ||
        QLocale::languageToCode(locale.language()).compare(parts.front(), Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Two letters, or a three-digit area code as in es_419. A part of four characters is taken
        // as a script, and other lengths are refused.
        const bool territory =
            (part.size() == 2 && part[0].isLetter()) || (part.size() == 3 && part[0].isDigit());
        if (part.size() == 4) {
            if (QLocale::scriptToCode(locale.script()).compare(part, Qt::CaseInsensitive) != 0)
                return false;
            continue;
        }
        if (!territory ||
            QLocale::territoryToCode(locale.territory()).compare(part, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

FormatSettings FormatSettings::fromLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return invariant();
    FormatSettings fs;
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    fs.dateSeparator = qtDateSeparator(qtShortDate);
    fs.timeSeparator = qtTimeSeparator(qtLongTime);
    // Just the short date forces four year digits; the other patterns keep a two-digit year if the
    // locale has one.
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
    // The field holds one character, so a longer separator is cut to its first and an empty one
    // gets a default.
    fs.decimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
    fs.thousandSeparator = group.isEmpty() ? QChar(u',') : group.at(0);
    for (int m = 0; m < 12; ++m) {
        // Qt numbers months from 1, the arrays from 0.
        fs.shortMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::ShortFormat);
        fs.longMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt: 1 = Monday ... 7 = Sunday
        fs.shortDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    readCurrency(locale, fs);
    return fs;
}

// Fixed English texts that do not depend on the machine, also used for the C locale. In these
// patterns mm is the month and nn the minutes.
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
    fs.currencyString = QStringLiteral("$");
    return fs;
}

QLocale userLocale() {
    const QByteArray name = qgetenv("VARNEL_LOCALE").trimmed();
    // A name QLocale does not recognise gives its C locale, for which fromLocale returns
    // invariant().
    return name.isEmpty() ? QLocale::system() : QLocale(QString::fromLocal8Bit(name));
}

// The reference is to the shared object itself; a caller that needs stable settings across a later
// set or reset must take a copy.
const FormatSettings& formatSettings() {
    return global();
}

void setFormatSettings(const FormatSettings& settings) {
    // The copy is complete before the assignment starts, so passing formatSettings() itself works.
    global() = ownedSettings(settings);
}

void resetFormatSettings() {
    // Reads VARNEL_LOCALE again, so a change made since the first load takes effect here, and
    // whatever setFormatSettings stored is lost.
    global() = loadFromEnvironment();
}

} // namespace varnel
