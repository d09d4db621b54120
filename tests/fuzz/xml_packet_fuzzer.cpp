// The XML data packet, through a local dataset's load. The first byte picks whether the dataset
// declares its fields; the rest is the packet. Beside not crashing: a refused packet throws
// Exception(Io) and leaves the dataset as it was, and a packet taken is saved as a packet that
// loads into an equal dataset.
#include "fuzz_support.h"

#include "host/data/local_dataset.h"
#include "host/runtime/exception.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool declared = data[0] & 1;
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
