#pragma once

#include "data_export.h"
#include "dataset.h"
#include "remote_connection.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace varnel {

// The host's client dataset: its rows come from a provider of the remote data module reached
// through a RemoteConnection; a posted row is stored in the provider's main table at once and
// the dataset's row then holds the stored values.
// The command text is kept as lines; changing it re-derives the parameters from its
// colon-prefixed names (a surviving name keeps its declared type, direction and value).
class VARNEL_DATA_EXPORT SClientDataSet : public Dataset {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr);

    RemoteConnection* remoteServer() const { return m_connection; }
    void setRemoteServer(RemoteConnection* connection); // closes first when open
    const QString& providerName() const { return m_providerName; }
    void setProviderName(const QString& name); // closes first when open

    // Lines joined, each followed by a line break ("" when there are none).
    QString commandText() const;
    const QStringList& commandLines() const { return m_lines; }
    void setCommandText(const QString& text); // split into lines at line breaks
    void setCommandLines(const QStringList& lines);
    void clearCommandText();
    void addCommandLine(const QString& line);

    // The rows the statement gives with the current parameter values, as open() would read
    // them, without opening: a caller that only takes them over holds them once.
    DataPacket fetchRows() { return fetchPacket(); }
    // The same handed to `receiver` as they are read, none of them held here.
    void fetchRowsInto(RowReceiver& receiver) { fetchInto(receiver); }

    // Design properties of the host's client dataset; kept, not acted upon.
    bool auditFields() const { return m_auditFields; }
    void setAuditFields(bool on) { m_auditFields = on; }
    int company() const { return m_company; }
    void setCompany(int company) { m_company = company; }

protected:
    // Throws InvalidOperation without connection or provider; errors of the server carry the
    // dataset's name in front.
    DataPacket fetchPacket() override;
    void fetchInto(RowReceiver& receiver) override;
    void storeRow(RowUpdate& update, QVector<Variant>& row) override;
    void storeDeletion(const RowUpdate& update) override;

private:
    void commandChanged();
    QVector<ParamValue> paramValues() const;
    AppServer& server();

    QPointer<RemoteConnection> m_connection;
    QString m_providerName;
    QStringList m_lines;
    bool m_auditFields = false;
    int m_company = 0;
};

} // namespace varnel
