/*
 * Keeps one Qt SQL connection, opened on first use, and can work on another session in its place.
 * Statements go through runner(), which takes its connection from sqlDatabase(): the shared one
 * while sharing, else the own one. Changing the driver or the settings closes the own connection,
 * so the next use reconnects with the new values.
 */
#include "database.h"

#include "sql_connection.h"
#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <QAtomicInteger>

namespace varnel {

SDatabase::SDatabase(QObject* parent)
    : QObject(parent) {}

SDatabase::~SDatabase() {
    // Tests the name rather than m_connected, because open() sets the name before it connects.
    if (!m_connectionName.isEmpty())
        closeSqlConnection(m_connectionName);
}

void SDatabase::setDriverName(const QString& name) {
    if (name == m_driverName)
        return;
    close();
    m_driverName = name;
}

void SDatabase::setConnectionSettings(const ConnectionSettings& settings) {
    close();
    m_settings = settings;
    if (!settings.driver.trimmed().isEmpty())
        m_driverName = settings.driver;
}

void SDatabase::open() {
    if (m_connected)
        return;
    static QAtomicInteger<quint64> next;
    // The process-wide counter keeps names distinct even for equal object names: "main" opened
    // first gives varnel.SDatabase.main.1.
    m_connectionName = QStringLiteral("varnel.SDatabase.%1.%2").arg(objectName()).arg(++next);
    ConnectionSettings settings = m_settings;
    settings.driver = m_driverName;
    openSqlConnection(settings, m_connectionName);
    // Set before the handler runs: a statement in the handler comes back through open(), which
    // must return at once.
    m_connected = true;
    m_statementCount = 0;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            // A session whose set-up failed would read and write dates in the wrong form.
            close();
            throw;
        }
    }
    emit connectedChanged(true);
}

void SDatabase::close() {
    if (!m_connected)
        return;
    closeSqlConnection(m_connectionName);
    m_connectionName.clear();
    m_connected = false;
    emit connectedChanged(false);
}

bool SDatabase::connected() const {
    return m_connected;
}

void SDatabase::shareConnection(const QString& connectionName, const QString& driverName,
                                bool savepointEach) {
    // Set before the handler runs, so that its statements reach the joined session.
    m_sharedConnection = connectionName;
    m_sharedDriver = driverName;
    m_sharedSavepoints = savepointEach;
    if (!m_afterConnect)
        return;
    try {
        m_afterConnect(*this);
    } catch (...) {
        endSharing();
        throw;
    }
}

void SDatabase::endSharing() {
    m_sharedConnection.clear();
    m_sharedDriver.clear();
    m_sharedSavepoints = false;
}

QSqlDatabase SDatabase::sqlDatabase() {
    if (sharing())
        return QSqlDatabase::database(m_sharedConnection, false);
    open();
    return QSqlDatabase::database(m_connectionName, false);
}

StatementRunner SDatabase::runner() {
    StatementRunner r(sqlDatabase(), dialect(), &m_statementCount);
    r.setInTransaction(sharing());
    r.setSavepointEach(m_sharedSavepoints);
    return r;
}

int SDatabase::execute(const QString& sql) {
    StatementRunner r = runner();
    QSqlQuery q = r.runPlain(resolveDialectSections(sql, dialect()));
    // Qt answers -1 when the number cannot be determined.
    return q.numRowsAffected();
}

} // namespace varnel
