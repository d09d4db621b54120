// The XML data packet, through a local dataset's load and save. The first byte picks whether the
// dataset declares its fields and whether the rest is a packet to load or a text to save. Beside
// not crashing: a refused packet throws Exception(Io) and leaves the dataset as it was, a packet
// taken is saved as a packet that loads into an equal dataset, and a text saved loads back as
// it was or is refused on saving when XML cannot hold it.
#include "fuzz_support.h"

#include "host/data/local_dataset.h"
#include "host/runtime/exception.h"

#include <cstring>

using namespace varnel;
using varnel::fuzz::check;

namespace {

// Every kind of value the packet writes, some of them fixed-width or bounded.
void declare(LocalDataset& ds) {
    ds.addField(QStringLiteral("COD_EMPL"), FieldType::Float);
    ds.addField(QStringLiteral("NRO_CONT"), FieldType::FixedChar, 12);
    ds.addField(QStringLiteral("NOM_EMPL"), FieldType::String, 20);
    ds.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);
    ds.addField(QStringLiteral("NRO_HORA"), FieldType::SmallInt);
    ds.addField(QStringLiteral("COD_CONC"), FieldType::LargeInt);
    ds.addField(QStringLiteral("VAL_HORA"), FieldType::Currency);
    ds.addField(QStringLiteral("FEC_HABI"), FieldType::DateTime);
    ds.addField(QStringLiteral("FEC_PAGO"), FieldType::Date);
    ds.addField(QStringLiteral("IND_ACTI"), FieldType::Boolean);
    ds.addField(QStringLiteral("IMG_FIRM"), FieldType::Blob);
}

// The characters XML 1.0 holds.
bool xmlCanHold(const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (!(c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
              (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF)))
            return false;
    return true;
}

// A text kept in a long-text field survives the packet, or the save says why it cannot.
void saveText(const QString& text) {
    LocalDataset ds;
    declare(ds);
    ds.createDataSet();
    ds.append();
    ds.fieldByName(QStringLiteral("TEX_EROR")).setAsString(text);
    ds.post();
    QString saved;
    try {
        saved = ds.saveToXml();
    } catch (const Exception& e) {
        check(e.kind() == ErrorKind::Io && !xmlCanHold(text), "a text XML holds was refused",
              {text, e.message()});
        return;
    }
    LocalDataset again;
    declare(again);
    try {
        again.loadFromXml(saved);
    } catch (const Exception& e) {
        fuzz::fail("a saved text does not load", {text, saved, e.message()});
    }
    again.first();
    check(again.recordCount() == 1 &&
              again.fieldByName(QStringLiteral("TEX_EROR")).asString() == text,
          "a saved text loads otherwise", {text, saved});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool declared = data[0] & 1;
    if (data[0] & 2) {
        // Raw UTF-16, so that every character, a surrogate half aside, can be tried.
        QString text((size - 1) / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data + 1, std::size_t(text.size()) * sizeof(QChar));
        if (text.isValidUtf16())
            saveText(text);
        return 0;
    }
    const QString xml = fuzz::textOf(data + 1, size - 1);

    LocalDataset ds;
    if (declared) {
        declare(ds);
        ds.createDataSet();
    }
    const QString before = declared ? ds.saveToXml() : QString();
    try {
        ds.loadFromXml(xml);
    } catch (const Exception& e) {
        check(e.kind() == ErrorKind::Io, "a refused packet throws another kind", {e.message()});
        check(ds.active() == declared, "a refused packet opened or closed the dataset");
        if (declared)
            check(ds.saveToXml() == before, "a refused packet changed the dataset", {xml});
        return 0;
    }

    const QString saved = ds.saveToXml();
    LocalDataset again;
    if (declared)
        declare(again);
    try {
        again.loadFromXml(saved);
    } catch (const Exception& e) {
        fuzz::fail("a saved packet does not load", {xml, saved, e.message()});
    }
    check(again.recordCount() == ds.recordCount(), "a saved packet loads other rows", {xml, saved});
    check(again.saveToXml() == saved, "a saved packet loads other values", {xml, saved});
    return 0;
}
