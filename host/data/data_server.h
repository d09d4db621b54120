#pragma once

#include "app_server.h"
#include "data_export.h"
#include "provider_registry.h"
#include "row_writer.h"
#include "sql_dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace varnel {

// The in-process remote data module "VNmDphdn.VNmDphdnDmr": one database connection per login,
// the providers of a ProviderRegistry, EjecutarSql and DiviPol. Every statement sent to the
// database is counted. Nothing runs in a transaction.
class VARNEL_DATA_EXPORT DataServer : public AppServer {
public:
    static constexpr const char* kClassName = "VNmDphdn.VNmDphdnDmr";

    // Uses the process-wide provider registry unless given another (tests).
    explicit DataServer(ProviderRegistry* providers = nullptr);
    ~DataServer() override;

    QString className() const override { return QString::fromLatin1(kClassName); }
    void login(const ConnectionSettings& settings) override;
    void logout() override;
    bool loggedIn() const override;

    DataPacket fetch(const QString& providerName, const QString& commandText,
                     const QVector<ParamValue>& params) override;
    DataPacket applyUpdate(const QString& providerName, const RowUpdate& update) override;
    int EjecutarSql(Variant& data, Variant& ownerData, QString& errorText) override;
    int DiviPol(Variant& codes, Variant& names, QString& errorText) override;

    uint64_t statementCount() const override { return m_statementCount; }
    void resetStatementCount() override { m_statementCount = 0; }

    const SqlDialect& dialect() const;
    const QString& driverName() const { return m_settings.driver; }

private:
    ProviderDef requireProvider(const QString& name) const;
    QSqlDatabase database() const;

    ProviderRegistry* m_providers;
    ConnectionSettings m_settings;
    QString m_connectionName;
    uint64_t m_statementCount = 0;
    TableColumns m_tableColumns;
};

} // namespace varnel
