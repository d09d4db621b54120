/*
 * Writes a number over the digit positions of a pattern, and money through a pattern built from
 * the regional settings. formatFloat picks the section for the value's sign, parses it into tokens
 * and counts, and turns the magnitude into decimal digits; formatMagnitude splits those into
 * integer, fraction and exponent, and render lays them over the tokens in order. Rounding has to
 * come before the split, because a carry can add an integer digit or change the exponent. The sign
 * is kept apart from the digits until their text is complete.
 */
#include "host/runtime/number_format.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnel {

namespace {

// A magnitude as decimal digits: 0.d1d2d3... x 10^exponent, no trailing zeros; empty for zero.
struct Decimal {
    // 1234.5 is held as "12345" with exponent 4, and 0.05 as "5" with exponent -1.
    QString digits;
    int exponent = 0;
    bool isZero() const { return digits.isEmpty(); }
    // Positions outside the digits read as 0 on both sides. This gives back the trailing zeros
    // that were stripped, and the zeros after the point of a number such as 0.05, whose first
    // decimal is asked for at index -1.
    QChar at(int index) const {
        return index >= 0 && index < digits.size() ? digits.at(index) : QChar(u'0');
    }
};

// Eighteen significant digits, what an extended value carries, so that the noise in its last
// bits does not decide a rounding the pattern makes.
Decimal toDecimal(long double magnitude) {
    Decimal d;
    if (magnitude == 0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
    const QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(u'e');
    // For 1234.5 the text is 1.23450000000000000e+03. The separator at index 1 is skipped by
    // position, and the exponent goes up by one because the point moves in front of the first
    // digit.
    d.digits = text.left(1) + text.mid(2, e - 2);
    d.exponent = text.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

// Keeps `count` significant digits, half away from zero.
void roundTo(Decimal& d, int count) {
    if (count >= d.digits.size())
        return;
    // The number is below a tenth of the last place kept and cannot round up to it: 0.0009 to two
    // decimals arrives with count -1. A count of 0 goes on, since 0.005 to two decimals still
    // becomes 0.01.
    if (count < 0) {
        d = Decimal();
        return;
    }
    const bool up = d.digits.at(count) >= u'5';
    d.digits.truncate(count);
    if (up) {
        // The carry drops the nines it passes. When all the kept digits are nines the number
        // becomes the next power of ten: 9.96 to one decimal goes from "996" with exponent 1 to
        // "1" with exponent 2, which is 10.
        int i = count - 1;
        while (i >= 0 && d.digits.at(i) == u'9')
            --i;
        if (i < 0) {
            d.digits = QStringLiteral("1");
            ++d.exponent;
        } else {
            d.digits.truncate(i + 1);
            d.digits[i] = QChar(d.digits.at(i).unicode() + 1);
        }
    }
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
}

enum class Kind { Zero, Hash, Point, Comma, Exponent, Literal };

struct Token {
    Kind kind;
    QString text;      // literal text, or the exponent letter
    bool plus = false; // exponent sign always written
    int expDigits = 0; // minimum exponent digits
};

// scientific is true exactly when tokens holds an Exponent token, and there is at most one;
// formatMagnitude relies on this when it looks the token up.
struct Section {
    QList<Token> tokens;
    int intPlaces = 0; // digit positions before the decimal separator
    int minInt = 0;    // of which written even when the number has no digit there
    int fracPlaces = 0;
    // Counts the fraction places up to the last 0 in the pattern: 3 for "0.0#0", 1 for "0.0##".
    int minFrac = 0;
    bool thousands = false;
    bool scientific = false;
};

// Quotes stay in the pieces, for parseSection to read, and a semicolon inside them does not split.
// There is at least one section, perhaps empty, so index 0 exists for every pattern. A third
// semicolon ends the scan and drops what follows.
QStringList splitSections(const QString& pattern) {
    QStringList sections(1);
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            if (sections.size() == 3)
                break;
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

Section parseSection(const QString& text) {
    Section s;
    bool afterPoint = false;
    bool afterExponent = false;
    bool zeroSeen = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = text.indexOf(c, i + 1);
            // A quote that is not closed runs to the end of the section.
            const qsizetype stop = end < 0 ? n : end;
            s.tokens.append({Kind::Literal, text.mid(i + 1, stop - i - 1)});
            i = stop;
            continue;
        }
        if (afterExponent) {
            s.tokens.append({Kind::Literal, QString(c)});
            continue;
        }
        if (c == u'0' || c == u'#') {
            const bool zero = c == u'0';
            s.tokens.append({zero ? Kind::Zero : Kind::Hash, QString()});
            if (afterPoint) {
                ++s.fracPlaces;
                if (zero)
                    s.minFrac = s.fracPlaces;
            } else {
                ++s.intPlaces;
                // From the first 0 on, a # also counts as a position that must be written: "#,##0"
                // needs one digit, "0##" needs three.
                zeroSeen = zeroSeen || zero;
                if (zeroSeen)
                    ++s.minInt;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            s.tokens.append({Kind::Point, QString()});
        } else if (c == u',') {
            if (!afterPoint)
                s.thousands = true;
            s.tokens.append({Kind::Comma, QString()});
        } else if ((c == u'E' || c == u'e') && i + 1 < n &&
                   (text.at(i + 1) == u'+' || text.at(i + 1) == u'-')) {
            Token t{Kind::Exponent, QString(c), text.at(i + 1) == u'+'};
            i += 2;
            // A fifth zero is left for the main loop, which writes it as a literal. The step back
            // afterwards makes up for the loop's own increment.
            while (i < n && t.expDigits < 4 && text.at(i) == u'0') {
                ++t.expDigits;
                ++i;
            }
            --i;
            s.tokens.append(t);
            s.scientific = true;
            afterExponent = true;
        } else {
            s.tokens.append({Kind::Literal, QString(c)});
        }
    }
    return s;
}

// Integer and fraction digits laid out over the section's digit positions.
QString render(const Section& s, QString intDigits, QString fracDigits, const QString& exponent,
               const FormatSettings& fs) {
    while (intDigits.size() < s.minInt)
        intDigits.prepend(u'0');
    while (fracDigits.size() > s.minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    // Each integer position takes one digit from the right; the first takes all that overflow.
    const qsizetype len = intDigits.size();
    // Writes the digits in the range that exist. A separator goes before a digit when the count
    // from it to the end is a multiple of three, so the grouping does not depend on the pattern's
    // literals or on where its commas stand.
    auto intText = [&](qsizetype from, qsizetype to) {
        QString out;
        for (qsizetype j = std::max<qsizetype>(from, 0); j < to && j < len; ++j) {
            if (s.thousands && j > 0 && (len - j) % 3 == 0)
                out.append(fs.thousandSeparator);
            out.append(intDigits.at(j));
        }
        return out;
    };

    QString out;
    int intIndex = 0;
    int fracIndex = 0;
    bool afterPoint = false;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Zero:
        case Kind::Hash:
            if (!afterPoint) {
                // Positions are matched from the right. With "0", 1234 gives j = 3 and the only
                // position writes all four digits; with "###", 5 gives -2, -1 and 0, so just the
                // last one writes. Literals keep their place: 5551234 under "000-0000" is
                // 555-1234.
                const qsizetype j = len - s.intPlaces + intIndex;
                out += intIndex == 0 ? intText(0, j + 1) : intText(j, j + 1);
                ++intIndex;
            } else {
                if (fracIndex < fracDigits.size())
                    out.append(fracDigits.at(fracIndex));
                ++fracIndex;
            }
            break;
        case Kind::Point:
            afterPoint = true;
            // Without integer positions the whole integer part is written at the point: 12.5 under
            // ".00" is 12.50. The separator itself needs a fraction digit after it, so 5 under
            // "0.##" is 5.
            if (s.intPlaces == 0)
                out += intText(0, len);
            if (!fracDigits.isEmpty())
                out.append(fs.decimalSeparator);
            break;
        case Kind::Comma:
            break;
        case Kind::Exponent:
            out += t.text + exponent;
            break;
        case Kind::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

QString formatMagnitude(const Section& s, Decimal d, const FormatSettings& fs) {
    if (s.scientific) {
        int shown = 0;
        if (!d.isZero()) {
            // 12345 under "0.00E+00" keeps three digits, "123", and shows exponent 5 - 1 = 4:
            // 1.23E+04. The exponent is read after rounding because 9.996 carries to 1.00E+01.
            roundTo(d, s.intPlaces + s.fracPlaces);
            shown = d.exponent - s.intPlaces;
        }
        QString intDigits;
        if (!d.isZero()) {
            for (int i = 0; i < s.intPlaces; ++i)
                intDigits.append(d.at(i));
        }
        QString fracDigits;
        for (int i = 0; i < s.fracPlaces; ++i)
            fracDigits.append(d.at(s.intPlaces + i));

        const Token* e = nullptr;
        for (const Token& t : s.tokens) {
            if (t.kind == Kind::Exponent)
                e = &t;
        }
        QString exponent = QString::number(std::abs(shown)).rightJustified(e->expDigits, u'0');
        if (shown < 0)
            exponent.prepend(u'-');
        else if (e->plus)
            exponent.prepend(u'+');
        return render(s, intDigits, fracDigits, exponent, fs);
    }

    QString intDigits;
    for (int i = 0; i < d.exponent; ++i)
        intDigits.append(d.at(i));
    QString fracDigits;
    for (int i = 0; i < s.fracPlaces; ++i)
        fracDigits.append(d.at(d.exponent + i));
    return render(s, intDigits, fracDigits, QString(), fs);
}

} // namespace

QString formatFloat(const QString& pattern, long double value, const FormatSettings& fs) {
    // NaN and infinities leave here, as toDecimal needs text with digits and an exponent.
    if (pattern.isEmpty() || !std::isfinite(value))
        return floatToStr(value, fs);

    const QStringList sections = splitSections(pattern);
    auto sectionText = [&](int index) {
        return index < sections.size() ? sections.at(index) : QString();
    };

    QString chosen = sections.at(0);
    bool minus = false;
    if (value < 0) {
        // A negative section gets no added minus, so it must carry its own mark: -1.5 under
        // "0.00;(0.00)" is (1.50).
        if (!sectionText(1).isEmpty())
            chosen = sectionText(1);
        else
            minus = true;
    } else if (value == 0 && !sectionText(2).isEmpty()) {
        chosen = sectionText(2);
    }
    if (chosen.isEmpty())
        return floatToStr(value, fs);

    const Section section = parseSection(chosen);
    Decimal d = toDecimal(std::fabs(value));
    // Keeps the integer digits plus the fraction places: 1234.567 with two places keeps 4 + 2
    // digits, 1234.57. A scientific section is rounded in formatMagnitude instead, by significant
    // digits.
    if (!section.scientific)
        roundTo(d, d.exponent + section.fracPlaces);

    if (d.isZero() && value != 0) {
        // What rounds to zero is written as zero, without a sign.
        const QString zero = !sectionText(2).isEmpty() ? sectionText(2) : sections.at(0);
        // The first section can be empty when the negative one was chosen: -0.001 under ";0.00"
        // gives 0.
        if (zero.isEmpty())
            return floatToStr(0, fs);
        return formatMagnitude(parseSection(zero), Decimal(), fs);
    }
    const QString text = formatMagnitude(section, d, fs);
    return minus ? QStringLiteral("-") + text : text;
}

QString currencyToStr(long double value, const FormatSettings& fs) {
    QString pattern = QStringLiteral("#,##0");
    if (fs.currencyDecimals > 0)
        pattern += u'.' + QString(fs.currencyDecimals, u'0');
    QString number = formatFloat(pattern, value, fs);
    // The minus is taken off so that it can go before the symbol: -1.5 becomes -$1.50, not $-1.50.
    const bool negative = number.startsWith(u'-');
    if (negative)
        number.remove(0, 1);
    // A blank that does not break: the symbol stays with its number.
    const QString blank = fs.currencyFormat >= 2 ? QString(QChar(0x00a0)) : QString();
    const QString text = fs.currencyFormat % 2 == 0 ? fs.currencyString + blank + number
                                                    : number + blank + fs.currencyString;
    return negative ? u'-' + text : text;
}

} // namespace varnel
