#include "sql_dialect.h"

#include "sql_statement.h"

#include "host/runtime/exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaType>

#include <cmath>

namespace varnel {

namespace {

QHash<QString, QStringList>& sessionStatementTable() {
    static QHash<QString, QStringList> table;
    return table;
}

QVariant nullFor(FieldType type) {
    if (isIntegerType(type))
        return QVariant(QMetaType::fromType<qlonglong>());
    if (isFloatType(type))
        return QVariant(QMetaType::fromType<double>());
    if (isBinaryType(type))
        return QVariant(QMetaType::fromType<QByteArray>());
    if (type == FieldType::Boolean)
        return QVariant(QMetaType::fromType<bool>());
    return QVariant(QMetaType::fromType<QString>());
}

Variant integerVariant(qint64 v, FieldType type) {
    switch (type) {
    case FieldType::SmallInt:
        if (v >= INT16_MIN && v <= INT16_MAX)
            return Variant(static_cast<int16_t>(v));
        break;
    case FieldType::ShortInt:
    case FieldType::Byte:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant(static_cast<int32_t>(v));
        break;
    default:
        break;
    }
    return Variant(static_cast<int64_t>(v));
}

} // namespace

const SqlDialect& SqlDialect::forDriver(const QString& driverName) {
    static const SqlDialect sqlite(Kind::Sqlite);
    static const SqlDialect postgres(Kind::Postgres);
    static const SqlDialect sqlServer(Kind::SqlServer);
    static const SqlDialect oracle(Kind::Oracle);
    const QString name = driverName.trimmed().toUpper();
    if (name == QLatin1String("SQLITE"))
        return sqlite;
    if (name == QLatin1String("PG"))
        return postgres;
    if (name == QLatin1String("ORA"))
        return oracle;
    return sqlServer;
}

QString SqlDialect::name() const {
    switch (m_kind) {
    case Kind::Sqlite:
        return QStringLiteral("SQLITE");
    case Kind::Postgres:
        return QStringLiteral("PG");
    case Kind::SqlServer:
        return QStringLiteral("MSSQL");
    case Kind::Oracle:
        return QStringLiteral("ORA");
    }
    return QStringLiteral("MSSQL");
}

QString SqlDialect::qtDriver() const {
    switch (m_kind) {
    case Kind::Sqlite:
        return QStringLiteral("QSQLITE");
    case Kind::Postgres:
        return QStringLiteral("QPSQL");
    default:
        return QStringLiteral("QODBC");
    }
}

QString SqlDialect::concatOperator() const {
    return m_kind == Kind::SqlServer ? QStringLiteral("+") : QStringLiteral("||");
}

bool SqlDialect::keepsSection(const QString& tag) const {
    const QString t = tag.trimmed().toUpper();
    if (t == name())
        return true;
    return t == QLatin1String("ORA") && (m_kind == Kind::Sqlite || m_kind == Kind::Postgres);
}

QStringList SqlDialect::sessionStatements() const {
    return sessionStatementTable().value(name());
}

void SqlDialect::setSessionStatements(const QString& driverName, const QStringList& statements) {
    sessionStatementTable().insert(forDriver(driverName).name(), statements);
}

bool SqlDialect::assignsLogIds() const {
    return m_kind != Kind::Oracle;
}

bool SqlDialect::supportsReturning() const {
    return m_kind == Kind::Sqlite || m_kind == Kind::Postgres;
}

QVariant SqlDialect::bindDateTime(TDateTime value) const {
    if (m_kind == Kind::Sqlite) {
        // The schema holds whole seconds (CHECK datetime(c) IS c): milliseconds are rounded off.
        return toSqliteText(std::round(value * 86400.0) / 86400.0);
    }
    const QDateTime local = toQDateTime(value);
    // UTC carries the wall-clock value unchanged through the driver (the session is UTC too).
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QVariant SqlDialect::bindValue(const Variant& value, FieldType declaredType) const {
    if (value.isEmptyOrNull())
        return nullFor(declaredType);
    if (value.isArray())
        throw ConversionError(
            QStringLiteral("No se puede enviar un arreglo como valor de un parámetro"));
    const auto boolean = [&](bool b) {
        return m_kind == Kind::Sqlite ? QVariant(b ? 1 : 0) : QVariant(b);
    };

    if (isDateTimeType(declaredType))
        return bindDateTime(declaredType == FieldType::Date ? dateOf(value.toDateTime())
                                                            : value.toDateTime());
    if (isStringType(declaredType))
        return value.toString();
    if (isIntegerType(declaredType))
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    if (isFloatType(declaredType))
        return declaredType == FieldType::Currency ? value.toCurrency() : value.toDouble();
    if (declaredType == FieldType::Boolean)
        return boolean(value.toBool());
    if (isBinaryType(declaredType))
        return value.toString().toLatin1();

    switch (value.type()) {
    case VarType::Int8:
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Int64:
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        return QVariant(static_cast<qlonglong>(value.toInt64()));
    case VarType::Single:
    case VarType::Double:
        return value.toDouble();
    case VarType::Currency:
        return value.toCurrency();
    case VarType::Date:
        return bindDateTime(value.toDateTime());
    case VarType::Boolean:
        return boolean(value.toBool());
    default:
        return value.toString();
    }
}

TDateTime SqlDialect::readDateTime(const QVariant& value) const {
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return fromQDateTime(QDateTime(dt.date(), dt.time()));
    }
    case QMetaType::QDate:
        return fromQDate(value.toDate());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default: {
        const QString text = value.toString();
        if (auto parsed = tryFromSqliteText(text.trimmed()))
            return *parsed;
        throw ConversionError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    }
    }
}

Variant SqlDialect::readValue(const QVariant& value, FieldType columnType) const {
    if (!value.isValid() || value.isNull())
        return Variant::null();
    const int id = value.metaType().id();
    if (isDateTimeType(columnType))
        return Variant::fromDate(readDateTime(value));
    if (isBinaryType(columnType) || id == QMetaType::QByteArray) {
        if (isStringType(columnType))
            return Variant(QString::fromUtf8(value.toByteArray()));
        return Variant(QString::fromLatin1(value.toByteArray()));
    }
    const bool numeric = id == QMetaType::Int || id == QMetaType::LongLong ||
                         id == QMetaType::UInt || id == QMetaType::ULongLong ||
                         id == QMetaType::Short || id == QMetaType::Double ||
                         id == QMetaType::Float;
    if (isStringType(columnType)) {
        if (id == QMetaType::Double)
            return Variant(QString::number(value.toDouble(), 'g', 15));
        return Variant(value.toString());
    }
    if (isIntegerType(columnType) && numeric) {
        if (id == QMetaType::Double || id == QMetaType::Float)
            return Variant(value.toDouble());
        return integerVariant(value.toLongLong(), columnType);
    }
    if (isFloatType(columnType) && numeric)
        return columnType == FieldType::Currency ? Variant::fromCurrency(value.toDouble())
                                                 : Variant(value.toDouble());
    if (columnType == FieldType::Boolean && (numeric || id == QMetaType::Bool))
        return Variant(value.toBool());

    switch (id) {
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
        return Variant(static_cast<int32_t>(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return integerVariant(value.toLongLong(), FieldType::Integer);
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return Variant::fromDate(readDateTime(value));
    default:
        return Variant(value.toString());
    }
}

QStringList SqlDialect::beginLockedWrite(const QString& table) const {
    if (!isSqlIdentifier(table))
        throw Exception(
            QStringLiteral("El nombre de tabla '%1' no es un identificador válido").arg(table));
    switch (m_kind) {
    case Kind::Sqlite:
        // A deferred BEGIN would let two sessions read before either writes.
        return {QStringLiteral("BEGIN IMMEDIATE")};
    case Kind::Postgres:
        // EXCLUSIVE lets readers go on but queues every writer and row lock, also where the
        // row to update does not exist yet.
        return {QStringLiteral("BEGIN"),
                QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)};
    case Kind::SqlServer:
        return {QStringLiteral("BEGIN TRANSACTION"),
                QStringLiteral("SELECT COUNT(*) FROM %1 WITH (TABLOCKX, HOLDLOCK)").arg(table)};
    case Kind::Oracle:
        return {QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)};
    }
    return {};
}

QString SqlDialect::rowCountMessagesStatement(bool on) const {
    if (m_kind != Kind::SqlServer)
        return QString();
    return on ? QStringLiteral("SET NOCOUNT ON") : QStringLiteral("SET NOCOUNT OFF");
}

QStringList SqlDialect::dayMonthYearSessionStatements() const {
    switch (m_kind) {
    case Kind::SqlServer:
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    case Kind::Oracle:
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    default:
        return {};
    }
}

} // namespace varnel
