#pragma once

#include "data_export.h"
#include "data_packet.h"

#include <QString>

namespace varnel {

// The local dataset's XML data packet (format in local_dataset.h).

// Reads a packet. Columns come from its <fields> section, else from `known` (the dataset's
// declared fields); every row holds one value per column. Throws Exception(Io) with the
// reader's message and line for malformed XML, a value that does not read as its type or a
// value of a field in neither, and for any shape the writer does not produce.
VARNEL_DATA_EXPORT DataPacket parseXmlPacket(const QString& xml, const QVector<ColumnInfo>& known);

// Throws Exception(Io) naming the field for a value with a character XML cannot hold (a control
// character other than tab and line breaks, U+FFFE, U+FFFF), which would otherwise be lost.
VARNEL_DATA_EXPORT QString writeXmlPacket(const DataPacket& packet);

} // namespace varnel
