#pragma once

#include "connection_settings.h"
#include "data_export.h"
#include "sql_dialect.h"
#include "statement_runner.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>

namespace varnel {

// The host's direct connection (SDatabase): a driver name, connection settings given at run
// time (no login prompt), plain execution and an after-connect handler that runs after each
// new connection, before any other statement.
class VARNEL_DATA_EXPORT SDatabase : public QObject {
    Q_OBJECT
public:
    using AfterConnect = std::function<void(SDatabase&)>;

    explicit SDatabase(QObject* parent = nullptr);
    ~SDatabase() override;

    // As given ("MSSQL", "ora", ...); the dialect is chosen from it upper-cased. While sharing
    // another session, that session's driver.
    const QString& driverName() const { return sharing() ? m_sharedDriver : m_driverName; }
    void setDriverName(const QString& name); // closes first when connected
    const SqlDialect& dialect() const { return SqlDialect::forDriver(driverName()); }

    // The settings' driver becomes the driver name when it is not blank.
    const ConnectionSettings& connectionSettings() const { return m_settings; }
    void setConnectionSettings(const ConnectionSettings& settings); // closes first when connected
    bool loginPrompt() const { return false; }

    // Connects and runs the after-connect handler. Throws DatabaseError with the driver's text;
    // when the handler throws, the connection is closed again and the error propagates.
    void open();
    void close();
    bool connected() const;
    void setConnected(bool on) { on ? open() : close(); }

    void setAfterConnect(AfterConnect handler) { m_afterConnect = std::move(handler); }

    // Runs a statement without parameters (dialect sections resolved), connecting when needed.
    // Answers the affected rows. Throws DatabaseError with the database's text.
    virtual int execute(const QString& sql);

    // Statements sent to the database since the connection opened or the last reset.
    uint64_t statementCount() const { return m_statementCount; }
    void resetStatementCount() { m_statementCount = 0; }

    // Joins another connection's session, and so its transaction (a data server's unit of
    // work): until endSharing() every statement runs there, each inside a savepoint of its own
    // when savepointEach is set. The after-connect handler runs once on the joined session.
    // The own connection is neither opened nor closed by it. Throws what the handler throws,
    // leaving the sharing ended.
    void shareConnection(const QString& connectionName, const QString& driverName,
                         bool savepointEach);
    void endSharing();
    bool sharing() const { return !m_sharedConnection.isEmpty(); }

    // The Qt connection (connecting when needed, or the shared one); for this layer's queries.
    QSqlDatabase sqlDatabase();
    // Runs this layer's statements on the connection, counted (connecting when needed).
    StatementRunner runner();

signals:
    void connectedChanged(bool connected);

private:
    QString m_driverName = QStringLiteral("MSSQL");
    ConnectionSettings m_settings;
    QString m_connectionName;
    AfterConnect m_afterConnect;
    uint64_t m_statementCount = 0;
    bool m_connected = false;
    QString m_sharedConnection;
    QString m_sharedDriver;
    bool m_sharedSavepoints = false;
};

} // namespace varnel
