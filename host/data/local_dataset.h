#pragma once

#include "data_export.h"
#include "dataset.h"

#include <QString>

namespace varnel {

// An in-memory table without provider: declared fields, rows appended and posted in memory.
//
// Its XML data packet (loadFromXml / saveToXml):
//   <datapacket>
//     <fields>
//       <field name="TEX_EROR" type="Memo"/>
//       <field name="NRO_CONT" type="FixedChar" size="12"/>
//     </fields>
//     <rows>
//       <row><value field="TEX_EROR">first text</value><value field="NRO_CONT">A1</value></row>
//       <row><value field="TEX_EROR" null="true"/></row>
//     </rows>
//   </datapacket>
// The <fields> section is optional when the dataset declares its fields; field types are
// the names of fieldTypeName(). A value is element text (line breaks kept); a field missing
// from a row, or null="true", is null. Numbers use "." and no separators, date-times
// "YYYY-MM-DD HH:MM:SS[.zzz]", booleans "true"/"false", binary fields base64.
class VARNEL_DATA_EXPORT LocalDataset : public Dataset {
    Q_OBJECT
public:
    explicit LocalDataset(QObject* parent = nullptr);

    // Opens with the declared fields and no rows (also when already open: rows are dropped).
    // Throws InvalidOperation when no field is declared.
    void createDataSet();
    // Removes every row; the dataset stays open.
    void emptyDataSet();

    // Replaces the rows with the packet's, opening the dataset when closed. A dataset without
    // declared fields takes the packet's. Throws Exception(Io) quoting the reader's error or the
    // unknown field for a malformed packet or one of another shape than above (an unknown
    // element or attribute, <fields> after <rows>, a field or value given twice, no fields for a
    // dataset without declared fields ...), leaving the dataset as it was.
    void loadFromXml(const QString& xml);
    // The rows (those the filter lets through) as a packet with its <fields> section. Throws
    // Exception(Io) for a value XML cannot hold (see writeXmlPacket).
    QString saveToXml() const;

protected:
    DataPacket fetchPacket() override;

private:
    DataPacket m_pending; // rows loaded while closed wait for open()
    bool m_hasPending = false;
};

} // namespace varnel
