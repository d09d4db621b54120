#include "data_server.h"

#include "row_writer.h"
#include "sql_connection.h"
#include "sql_statement.h"
#include "statement_runner.h"

#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <QAtomicInteger>
#include <QHash>

namespace varnel {

namespace {

QString newConnectionName() {
    static QAtomicInteger<quint64> next;
    return QStringLiteral("varnel.DataServer.%1").arg(++next);
}

// The server's methods answer in the error text what they cannot do.
template <typename Body> int guarded(QString& errorText, Body body) {
    try {
        body();
        errorText.clear();
        return 0;
    } catch (const Exception& e) {
        errorText = e.message();
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
    } catch (...) {
        errorText = QStringLiteral("Error desconocido en el servidor de datos");
    }
    return 1;
}

} // namespace

DataServer::DataServer(ProviderRegistry* providers)
    : m_providers(providers ? providers : &ProviderRegistry::instance()) {}

DataServer::~DataServer() {
    logout();
}

const SqlDialect& DataServer::dialect() const {
    return SqlDialect::forDriver(m_settings.driver);
}

void DataServer::login(const ConnectionSettings& settings) {
    logout();
    const QString name = newConnectionName();
    openSqlConnection(settings, name);
    m_settings = settings;
    m_connectionName = name;
    m_statementCount = 0;
}

void DataServer::logout() {
    if (m_connectionName.isEmpty())
        return;
    closeSqlConnection(m_connectionName);
    m_connectionName.clear();
}

bool DataServer::loggedIn() const {
    return !m_connectionName.isEmpty();
}

QSqlDatabase DataServer::database() const {
    if (m_connectionName.isEmpty())
        throw Exception(
            QStringLiteral("El servidor de datos %1 no tiene sesión abierta").arg(className()),
            ErrorKind::InvalidOperation);
    return QSqlDatabase::database(m_connectionName, false);
}

ProviderDef DataServer::requireProvider(const QString& name) const {
    if (auto def = m_providers->find(name))
        return *def;
    throw Exception(
        QStringLiteral("No existe el proveedor '%1' en el servidor %2").arg(name, className()),
        ErrorKind::NotFound);
}

DataPacket DataServer::fetch(const QString& providerName, const QString& commandText,
                             const QVector<ParamValue>& params) {
    const ProviderDef def = requireProvider(providerName);
    const QString sql =
        def.allowCommandText && !trim(commandText).isEmpty() ? commandText : def.statement;
    if (trim(sql).isEmpty())
        throw Exception(
            QStringLiteral("El proveedor '%1' no tiene sentencia y no se envió texto de consulta")
                .arg(providerName),
            ErrorKind::InvalidOperation);
    StatementRunner runner(database(), dialect(), &m_statementCount);
    QSqlQuery query = runner.run(sql, [&](const QString& name) -> std::pair<Variant, FieldType> {
        for (const ParamValue& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return {p.value, p.type};
        throw Exception(QStringLiteral("No se envió el parámetro '%1' del proveedor '%2'")
                            .arg(name, providerName),
                        ErrorKind::NotFound);
    });
    return runner.readAll(query);
}

DataPacket DataServer::applyUpdate(const QString& providerName, const RowUpdate& update) {
    const ProviderDef def = requireProvider(providerName);
    if (def.mainTable.isEmpty())
        throw Exception(
            QStringLiteral("El proveedor '%1' es de solo lectura: no tiene tabla principal")
                .arg(providerName),
            ErrorKind::InvalidOperation);
    StatementRunner runner(database(), dialect(), &m_statementCount);
    const QStringList columns = m_tableColumns.of(runner, def.mainTable);
    return writeRow(runner, def.mainTable, columns, def.keyFields, update);
}

int DataServer::EjecutarSql(Variant& data, Variant& ownerData, QString& errorText) {
    return guarded(errorText, [&] {
        if (!data.isArray() || data.size() < 1)
            throw Exception(QStringLiteral(
                "EjecutarSql: se esperaba un arreglo con la sentencia y sus valores"));
        const QString sql = data[0].toString();
        if (trim(sql).isEmpty())
            throw Exception(QStringLiteral("EjecutarSql: la sentencia está vacía"));
        const QStringList names = sqlParamNames(sql);
        const int given = data.size() - 1;
        if (given != names.size())
            throw Exception(QStringLiteral("EjecutarSql: la sentencia tiene %1 parámetros "
                                           "distintos y se recibieron %2 valores")
                                .arg(names.size())
                                .arg(given));
        StatementRunner runner(database(), dialect(), &m_statementCount);
        QSqlQuery query =
            runner.run(sql, [&](const QString& name) -> std::pair<Variant, FieldType> {
                for (int i = 0; i < names.size(); ++i)
                    if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                        return {data[i + 1], FieldType::Unknown};
                return {Variant::null(), FieldType::Unknown};
            });
        ownerData = Variant(static_cast<int32_t>(query.numRowsAffected()));
    });
}

int DataServer::DiviPol(Variant& codes, Variant& names, QString& errorText) {
    return guarded(errorText, [&] {
        if (!codes.isArray() || codes.size() < 1 || codes.size() > 4)
            throw Exception(QStringLiteral("DiviPol: se esperaban de 1 a 4 códigos (país, "
                                           "departamento, municipio, localidad)"));
        QVector<Variant> code;
        for (int i = 0; i < codes.size(); ++i)
            code.append(codes[i].isEmptyOrNull() ? Variant(int32_t{0}) : codes[i]);

        static const char* const statements[] = {
            "SELECT nom_pais FROM gn_paise WHERE cod_pais = :p",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = 0",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
            "AND cod_loca = 0",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
            "AND cod_loca = :l",
        };
        static const char* const paramNames[] = {"p", "d", "m", "l"};
        StatementRunner runner(database(), dialect(), &m_statementCount);
        std::vector<Variant> answer;
        for (int level = 0; level < code.size(); ++level) {
            // Level code 0 names no division: the country and department lists hide it; a
            // locality 0 means "none" and has no name.
            if (code[level].toInt64() == 0) {
                answer.emplace_back(level == 3 ? QString() : QStringLiteral("NO EXISTE"));
                continue;
            }
            QSqlQuery q = runner.run(QString::fromLatin1(statements[level]),
                                     [&](const QString& name) -> std::pair<Variant, FieldType> {
                                         for (int i = 0; i <= level; ++i)
                                             if (name == QLatin1String(paramNames[i]))
                                                 return {code[i], FieldType::Integer};
                                         return {Variant::null(), FieldType::Integer};
                                     });
            const DataPacket packet = runner.readAll(q);
            if (packet.rows.isEmpty() || packet.rows.first().first().isEmptyOrNull())
                answer.emplace_back(QStringLiteral("NO EXISTE"));
            else
                answer.emplace_back(trimRight(packet.rows.first().first().toString()));
        }
        names = Variant(std::move(answer));
    });
}

} // namespace varnel
