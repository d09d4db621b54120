// The host's extra parameter string, split into entries and reduced to its last "AND" entry, and
// the same on the login globals. Beside not crashing: no entry has blanks around it, and the
// "AND" entry is the last entry that begins with it.
#include "fuzz_support.h"

#include "host/core/ugnproce.h"
#include "host/runtime/text.h"
#include "plugin/host_params.h"

using namespace varnel;
using varnel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const QStringList entries = UCrearProceso::splitHostParams(text);
    for (const QString& entry : entries)
        check(entry == trim(entry), "an entry keeps blanks around it", {text, entry});

    const QString andEntry = UCrearProceso::lastAndEntry(entries);
    qsizetype last = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (upperCase(entries.at(i)).startsWith(QLatin1String("AND")))
            last = i;
    check(last < 0 ? andEntry.isEmpty() : andEntry == entries.at(last),
          "the AND entry is not the last one beginning with AND", {text, andEntry});

    Ugnproce::gStParHpv = text;
    Ugnproce::gSlParams = QStringList{QStringLiteral("before")};
    UCrearProceso::parseHostParams();
    if (trim(text).isEmpty())
        check(Ugnproce::gStParHpv == text && Ugnproce::gSlParams.size() == 1,
              "a blank string changed the globals", {text});
    else
        check(Ugnproce::gSlParams == entries && Ugnproce::gStParHpv == andEntry,
              "the globals differ from the split", {text});
    return 0;
}
