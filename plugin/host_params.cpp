/*
 * Cuts a blank-separated, quote-aware string into entries and picks the last one that begins with
 * AND. parseHostParams applies both steps to the login globals, so the string it reads is replaced
 * by its own result.
 */
#include "host_params.h"

#include "host/core/ugnproce.h"
#include "host/runtime/text.h"

namespace UCrearProceso {

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

} // namespace

// Example: A "B C" D gives A, then B C, then D; A"B" gives A and B, because the quote ends the
// first word.
QStringList splitHostParams(const QString& text) {
    QStringList entries;
    QString s = text;
    while (!varnel::trim(s).isEmpty()) {
        // Only the first pass can meet a blank here, since each branch trims what it leaves.
        if (s.front() == kBlank) {
            entries.append(QString());
            s = varnel::trim(s);
        } else if (s.front() == kQuote) {
            const qsizetype close = s.indexOf(kQuote, 1);
            if (close < 0) {
                entries.append(QString());
                s = varnel::trim(s.mid(1));
            } else {
                entries.append(varnel::trim(s.mid(1, close - 1)));
                s = varnel::trim(s.mid(close + 1));
            }
        } else {
            const qsizetype stop = varnel::trimRight(s).size();
            qsizetype end = 0;
            while (end < stop && s.at(end) != kBlank && s.at(end) != kQuote)
                ++end;
            const QString word = varnel::trim(s.left(end));
            // A word cut by a quote is taken as it stands and the quote opens the next entry,
            // so every pass consumes text and the loop ends.
            if (end == stop || s.at(end) == kBlank || !word.isEmpty())
                entries.append(word);
            s = varnel::trim(s.mid(end));
        }
    }
    return entries;
}

QString lastAndEntry(const QStringList& entries) {
    QString result;
    for (const QString& entry : entries)
        if (varnel::upperCase(entry).startsWith(QLatin1String("AND")))
            result = entry;
    return result;
}

void parseHostParams() {
    if (varnel::trim(Ugnproce::gStParHpv).isEmpty())
        return;
    // The list is built before the string is overwritten, so gSlParams keeps the entries that
    // gStParHpv loses.
    Ugnproce::gSlParams = splitHostParams(Ugnproce::gStParHpv);
    Ugnproce::gStParHpv = lastAndEntry(Ugnproce::gSlParams);
}

} // namespace UCrearProceso
