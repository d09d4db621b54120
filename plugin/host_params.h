#pragma once

#include <QString>
#include <QStringList>

// The host's extra parameter string: entries separated by blanks, a double-quoted text counting
// as one entry.
namespace UCrearProceso {

// The entries of the string in order. A leading blank gives an empty first entry; runs of
// blanks give nothing; "" gives an empty entry; an unclosed quote gives an empty entry and
// the rest is read on. A quote inside a word ends the word there.
QStringList splitHostParams(const QString& text);

// The last entry that begins with "AND" (letters a to z upper-cased), in its own letter case;
// empty when there is none.
QString lastAndEntry(const QStringList& entries);

// On the login globals: when gStParHpv is not blank, gSlParams becomes a new list of its entries
// and gStParHpv its last "AND" entry. A blank string leaves both as they were.
void parseHostParams();

} // namespace UCrearProceso
