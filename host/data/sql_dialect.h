#pragma once

#include "field_type.h"

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlField;

namespace varnel {

// What differs between databases, one object per driver name: SQLITE, PG, MSSQL, ORA.
// Any other name gets the MSSQL object, as the system treats unknown drivers.
class SqlDialect {
public:
    enum class Kind { Sqlite, Postgres, SqlServer, Oracle };

    // Upper-cases the name before choosing; never fails.
    static const SqlDialect& forDriver(const QString& driverName);

    Kind kind() const { return m_kind; }
    QString name() const;     // "SQLITE", "PG", "MSSQL", "ORA"
    QString qtDriver() const; // "QSQLITE", "QPSQL", "QODBC"

    QString concatOperator() const; // "||", or "+" for MSSQL
    // Whether a dialect section "{IF <tag>}" is kept: its own name, and "ORA" for SQLITE and
    // PG, which take the Oracle ("||") forms of the statements.
    bool keepsSection(const QString& tag) const;

    // Statements a new session of this dialect needs before any other; empty for SQLITE and PG.
    // The general library sets the MSSQL and ORA ones.
    QStringList sessionStatements() const;
    static void setSessionStatements(const QString& driverName, const QStringList& statements);

    // Whether the database assigns log ids (RMT_ERRO, rmt_nove); false for ORA, which writes 0.
    bool assignsLogIds() const;
    // Whether INSERT/UPDATE ... RETURNING * gives the stored row back.
    bool supportsReturning() const;

    // How a value is bound for a column or parameter of the declared type (Unknown: by the
    // value's kind). Date-times: SQLite canonical text, a QDateTime elsewhere; Empty/Null: null.
    QVariant bindValue(const Variant& value, FieldType declaredType = FieldType::Unknown) const;
    QVariant bindDateTime(TDateTime value) const;
    // A column value as read from Qt SQL, in the column's type. Throws ConversionError for a
    // date-time column holding text that is no date-time.
    Variant readValue(const QVariant& value, FieldType columnType) const;
    TDateTime readDateTime(const QVariant& value) const;

    // Statements that open a transaction already holding the write lock on the table (a plain
    // identifier), so that concurrent sessions run their read-compute-write steps one at a time.
    // SQLite locks the whole database; COMMIT and ROLLBACK end it on every dialect.
    QStringList beginLockedWrite(const QString& table) const;
    // The statement that switches the server's row-count messages off (on = false) or back on
    // around the general library's log writes; empty where the server sends none (all but MSSQL).
    QString rowCountMessagesStatement(bool on) const;
    // What the general library's own connection runs first on each new session: day-month-year
    // dates (MSSQL: row counts reported as well); none for SQLITE and PG.
    QStringList dayMonthYearSessionStatements() const;

private:
    explicit SqlDialect(Kind kind)
        : m_kind(kind) {}
    Kind m_kind;
};

} // namespace varnel
