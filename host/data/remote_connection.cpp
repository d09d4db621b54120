/*
 * Holds the login to a data server and passes calls on to it. The server object exists exactly
 * while the connection is open: open() creates it by name and logs in, close() logs out and
 * destroys it. Changing the server name or the login closes the connection, and the next call
 * opens it again with the new settings.
 */
#include "remote_connection.h"

#include "server_registry.h"

#include "host/runtime/exception.h"

namespace varnel {

RemoteConnection::RemoteConnection(QObject* parent)
    : QObject(parent) {}

RemoteConnection::~RemoteConnection() = default;

void RemoteConnection::setServerName(const QString& className) {
    if (className == m_serverName)
        return;
    close();
    m_serverName = className;
}

void RemoteConnection::setLoginParams(const ConnectionSettings& settings) {
    close();
    m_login = settings;
}

void RemoteConnection::open() {
    if (m_server)
        return;
    if (m_serverName.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("%1: no se ha indicado el servidor de datos").arg(objectName()),
            ErrorKind::InvalidOperation);
    // The server stays in a local pointer until the login has succeeded, so a login that throws
    // destroys it and leaves the connection closed.
    std::unique_ptr<AppServer> server = ServerRegistry::instance().create(m_serverName);
    server->login(m_login);
    m_server = std::move(server);
    emit connectedChanged(true);
}

void RemoteConnection::close() {
    if (!m_server)
        return;
    m_server->logout();
    // The server is gone before the signal goes out, so a listener already finds the connection
    // closed.
    m_server.reset();
    emit connectedChanged(false);
}

AppServer& RemoteConnection::appServer() {
    // Opens on demand, so the pointer is set once this returns; a failure to open is thrown to the
    // caller.
    open();
    return *m_server;
}

namespace {

// The server's methods answer failure instead of raising it; so does reaching the server.
template <typename Call>
int callServer(RemoteConnection& connection, QString& errorText, Call call) {
    // The try covers reaching the server and not the call itself. When the server cannot be
    // reached, the answer is 1 with the message in errorText, and the caller's other output
    // arguments keep their values.
    AppServer* server = nullptr;
    try {
        server = &connection.appServer();
    } catch (const Exception& e) {
        errorText = e.message();
        return 1;
    }
    return call(*server);
}

} // namespace

int RemoteConnection::EjecutarSql(Variant& data, Variant& ownerData, QString& errorText) {
    return callServer(*this, errorText, [&](AppServer& server) {
        return server.EjecutarSql(data, ownerData, errorText);
    });
}

int RemoteConnection::DiviPol(Variant& codes, Variant& names, QString& errorText) {
    return callServer(*this, errorText,
                      [&](AppServer& server) { return server.DiviPol(codes, names, errorText); });
}

} // namespace varnel
