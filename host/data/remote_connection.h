#pragma once

#include "app_server.h"
#include "connection_settings.h"
#include "data_export.h"

#include <QObject>
#include <QString>

#include <memory>

namespace varnel {

// The form's connection to its remote data module (DCOMCnction): the server's class name and
// identifier, the login parameters, and the server reached once connected. The server is found
// by class name in the ServerRegistry.
class VARNEL_DATA_EXPORT RemoteConnection : public QObject {
    Q_OBJECT
public:
    explicit RemoteConnection(QObject* parent = nullptr);
    ~RemoteConnection() override;

    const QString& serverName() const { return m_serverName; } // class name
    void setServerName(const QString& className);              // closes first when connected
    const QString& serverGuid() const { return m_serverGuid; }
    void setServerGuid(const QString& guid) { m_serverGuid = guid; }

    const ConnectionSettings& loginParams() const { return m_login; }
    void setLoginParams(const ConnectionSettings& settings); // closes first when connected

    // Creates the server and logs in. Throws Exception(NotFound) for an unknown class name,
    // DatabaseError when the login fails (the connection then stays closed).
    void open();
    void close();
    bool connected() const { return m_server != nullptr; }
    void setConnected(bool on) { on ? open() : close(); }

    // The server reached; connects first when needed.
    AppServer& appServer();

    // The server's methods, called by name. They never throw: a failure, connecting included,
    // answers 1 with the message in errorText.
    int EjecutarSql(Variant& data, Variant& ownerData, QString& errorText);
    int DiviPol(Variant& codes, Variant& names, QString& errorText);

signals:
    void connectedChanged(bool connected);

private:
    QString m_serverName;
    QString m_serverGuid;
    ConnectionSettings m_login;
    std::unique_ptr<AppServer> m_server;
};

} // namespace varnel
