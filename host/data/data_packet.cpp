/*
 * Finds a column's position by name without regard to case, giving the first match or -1 when none
 * matches.
 */
#include "data_packet.h"

namespace varnel {

int columnIndex(const QVector<ColumnInfo>& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataPacket::columnIndex(const QString& name) const {
    return varnel::columnIndex(columns, name);
}

} // namespace varnel
