/*
 * Fills a dataset from a provider of a remote data module and sends its changes back. Fetching and
 * storing go the same way: server() checks the connection and the provider name, the AppServer
 * does the work, and its errors get the dataset's prefix before they are thrown on. Changes to the
 * command lines pass through commandChanged(), which renews the parameters that the next fetch
 * sends.
 */
#include "client_dataset.h"

#include "command_text.h"
#include "remote_connection.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

namespace varnel {

SClientDataSet::SClientDataSet(QObject* parent)
    : Dataset(parent) {}

void SClientDataSet::setRemoteServer(RemoteConnection* connection) {
    if (connection == m_connection)
        return;
    // Closed before the switch, so that rows read from one server do not stay open under another.
    close();
    m_connection = connection;
}

void SClientDataSet::setProviderName(const QString& name) {
    if (name == m_providerName)
        return;
    close();
    m_providerName = name;
}

QString SClientDataSet::commandText() const {
    return joinCommandLines(m_lines);
}

void SClientDataSet::setCommandText(const QString& text) {
    setCommandLines(splitCommandText(text));
}

void SClientDataSet::setCommandLines(const QStringList& lines) {
    m_lines = lines;
    commandChanged();
}

void SClientDataSet::clearCommandText() {
    m_lines.clear();
    commandChanged();
}

void SClientDataSet::addCommandLine(const QString& line) {
    m_lines << line;
    commandChanged();
}

void SClientDataSet::commandChanged() {
    // The statement is not re-run while open: the next open sends the new text.
    params().assignNames(sqlParamNames(commandText()));
}

QVector<ParamValue> SClientDataSet::paramValues() const {
    QVector<ParamValue> values;
    for (int i = 0; i < params().count(); ++i) {
        const Param& p = params()[i];
        values.append({p.name(), p.dataType(), p.value()});
    }
    return values;
}

AppServer& SClientDataSet::server() {
    // The QPointer turns null when the connection object is deleted elsewhere, so that case ends
    // here too.
    if (!m_connection)
        throwError(QStringLiteral("no tiene conexión con el servidor de datos"));
    // A name of blanks alone counts as missing; any other goes to the server untrimmed.
    if (m_providerName.trimmed().isEmpty())
        throwError(QStringLiteral("no tiene nombre de proveedor"));
    try {
        return m_connection->appServer();
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

DataPacket SClientDataSet::fetchPacket() {
    // Stays outside the try: server() prefixes its own errors, which would otherwise carry the
    // prefix twice.
    AppServer& s = server();
    try {
        return s.fetch(m_providerName, commandText(), paramValues());
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

void SClientDataSet::fetchInto(RowReceiver& receiver) {
    AppServer& s = server();
    try {
        s.fetchInto(m_providerName, commandText(), paramValues(), receiver);
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

void SClientDataSet::storeRow(RowUpdate& update, QVector<Variant>& row) {
    AppServer& s = server();
    DataPacket stored;
    try {
        stored = s.applyUpdate(m_providerName, update);
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
    // Reached only after the server took the update, so a refusal leaves row as it was.
    mergeStoredRow(stored, row);
}

void SClientDataSet::storeDeletion(const RowUpdate& update) {
    AppServer& s = server();
    try {
        s.applyUpdate(m_providerName, update);
    } catch (Exception& e) {
        e.addContext(errorPrefix());
        throw;
    }
}

} // namespace varnel
