#pragma once

#include "host/data/app_server.h"
#include "host/data/data_server.h"
#include "host/data/database.h"
#include "host/data/remote_connection.h"
#include "host/data/server_registry.h"
#include "host/runtime/variant.h"

#include "resources/schema_installer.h"
#include "tests/support/db_context.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace varnel::test {

// A direct connection that records the plain statements it is asked to run instead of
// sending them; queries on it still connect with its settings.
class RecordingDatabase : public SDatabase {
public:
    QStringList executed;
    int execute(const QString& sql) override {
        executed << sql;
        return 0;
    }
};

// A remote server that records the calls of EjecutarSql and DiviPol and answers as scripted.
struct ScriptedCalls {
    std::vector<std::vector<Variant>> ejecutarSql; // the data array of each call
    std::vector<int> results;                      // by call; missing ones answer 0
    QString errorText = QStringLiteral("violación de la llave");
    std::vector<Variant> diviPolCodes;
    std::vector<Variant> diviPolNames;
    int diviPolResult = 0;
};

class ScriptedServer : public AppServer {
public:
    static constexpr const char* kClassName = "Prueba.Guion";
    explicit ScriptedServer(ScriptedCalls& calls)
        : m_calls(calls) {}
    QString className() const override { return QString::fromLatin1(kClassName); }
    void login(const ConnectionSettings&) override {}
    void logout() override {}
    bool loggedIn() const override { return true; }
    DataPacket fetch(const QString&, const QString&, const QVector<ParamValue>&) override {
        return {};
    }
    DataPacket applyUpdate(const QString&, const RowUpdate&) override { return {}; }
    int EjecutarSql(Variant& data, Variant&, QString& errorText) override {
        const size_t call = m_calls.ejecutarSql.size();
        m_calls.ejecutarSql.push_back(data.array());
        const int result = call < m_calls.results.size() ? m_calls.results[call] : 0;
        if (result != 0)
            errorText = m_calls.errorText;
        return result;
    }
    int DiviPol(Variant& codes, Variant& names, QString& errorText) override {
        m_calls.diviPolCodes = codes.array();
        names = Variant(m_calls.diviPolNames);
        if (m_calls.diviPolResult != 0)
            errorText = m_calls.errorText;
        return m_calls.diviPolResult;
    }
    uint64_t statementCount() const override { return 0; }
    void resetStatementCount() override {}

private:
    ScriptedCalls& m_calls;
};

// A remote connection to a ScriptedServer over `calls`.
inline std::unique_ptr<RemoteConnection> scriptedConnection(ScriptedCalls& calls) {
    ServerRegistry::instance().registerClass(
        QString::fromLatin1(ScriptedServer::kClassName),
        [&calls] { return std::make_unique<ScriptedServer>(calls); });
    auto connection = std::make_unique<RemoteConnection>();
    connection->setServerName(QString::fromLatin1(ScriptedServer::kClassName));
    connection->open();
    return connection;
}

// The real schema on a fresh database, a direct connection and the in-process data server.
class SchemaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase db = ctx().db();
        installSchema(db, ctx().driver());
        m_database.setObjectName(QStringLiteral("DBPrueba"));
        m_database.setConnectionSettings(ctx().settings());
        m_remote.setServerName(QString::fromLatin1(DataServer::kClassName));
        m_remote.setLoginParams(ctx().settings());
        m_remote.open();
    }
    int count(const QString& sql) { return ctx().scalar(sql).toInt(); }

    SDatabase m_database;
    RemoteConnection m_remote;
};

} // namespace varnel::test
