#pragma once

#include "data_export.h"
#include "database.h"
#include "dataset.h"
#include "row_writer.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace varnel {

// A direct query (SQuery) on an SDatabase: SQL lines with colon parameters and dialect
// sections, resolved for the connection's driver before each run.
// Posted rows go to the update table (by default the single table after FROM) at once, or,
// with cached updates on, wait as pending changes until applyUpdates().
class VARNEL_DATA_EXPORT SQuery : public Dataset {
    Q_OBJECT
public:
    explicit SQuery(QObject* parent = nullptr);

    SDatabase* database() const { return m_database; }
    void setDatabase(SDatabase* database); // closes first when open

    // The parameters follow the text (all sections), keeping the declared types of names that
    // survive.
    QString sqlText() const; // lines, each followed by a line break
    const QStringList& sql() const { return m_lines; }
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text);
    void clearSql();
    void addSql(const QString& line);

    // Runs a statement that returns no rows; answers the affected rows. A parameter without
    // value is bound as null. Throws DatabaseError with the database's text.
    int execSQL();
    int rowsAffected() const { return m_rowsAffected; }

    // Table and key fields that posted rows are written to; identifiers only.
    void setUpdateTable(const QString& table);
    QString updateTable() const; // the one given, else the single table after FROM
    void setKeyFields(const QStringList& keyFields);
    const QStringList& keyFields() const { return m_keyFields; }

    // ---- cached updates ----
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on); // switching off drops pending changes
    bool updatesPending() const { return pendingCount() > 0; }
    int pendingCount() const;
    // Sends every pending change, each by itself; goes on past failing rows. Rows sent
    // successfully are not sent again; failing ones stay pending. Answers how many failed.
    int applyUpdates();
    // Clears the change log (pending and applied alike). Pending changes outlive close().
    void commitUpdates();
    void cancelUpdates(); // drops the pending changes (the rows stay in the dataset)
    QString lastApplyError() const { return m_lastApplyError; }

protected:
    DataPacket fetchPacket() override;
    void storeRow(RowUpdate& update, QVector<Variant>& row) override;
    void storeDeletion(const RowUpdate& update) override;

private:
    struct Pending {
        RowUpdate update;
        bool applied = false;
    };
    void sqlChanged();
    SDatabase& requireDatabase() const;
    QSqlQuery runSql(StatementRunner& runner); // the text, sections resolved, parameters bound
    DataPacket writeNow(const RowUpdate& update);

    QPointer<SDatabase> m_database;
    QStringList m_lines;
    QString m_updateTable;
    QStringList m_keyFields;
    bool m_cachedUpdates = false;
    QVector<Pending> m_pending;
    int m_rowsAffected = 0;
    QString m_lastApplyError;
    TableColumns m_tableColumns;
};

} // namespace varnel
