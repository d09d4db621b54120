#pragma once

#include "data_export.h"
#include "data_packet.h"
#include "statement_runner.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace varnel {

// The column names of a table as the database spells them. Throws DatabaseError when the
// table does not exist; Exception when the name is no plain identifier.
VARNEL_DATA_EXPORT QStringList tableColumns(StatementRunner& runner, const QString& table);

// The column names of the tables rows are written to, read once per table and connection.
class VARNEL_DATA_EXPORT TableColumns {
public:
    const QStringList& of(StatementRunner& runner, const QString& table);

private:
    QString m_connection;
    QHash<QString, QStringList> m_columns; // by table name in upper case
};

// Stores one posted row in `table`: an insert of the assigned columns, or an update/deletion
// of the one row whose key fields hold the row's old values. Answers the stored row (empty
// after a deletion or when nothing changed). Column names come from `columns` only.
// Throws DatabaseError for the database's refusal or when the key does not find exactly one row.
VARNEL_DATA_EXPORT DataPacket writeRow(StatementRunner& runner, const QString& table,
                                       const QStringList& columns, const QStringList& keyFields,
                                       const RowUpdate& update);

} // namespace varnel
