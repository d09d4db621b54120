#pragma once

#include "data_export.h"
#include "field_type.h"
#include "schema_declaration.h"

#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace varnel {

// How a driver's connection is addressed: a local file, a server "host[:port]" with a database
// name, or an ODBC connection string.
enum class SqlAddressing { File, HostAndPort, OdbcString };
// Where the type of a result column is learned: the column's declared type text, the server's
// type number, or the Qt type the driver gives.
enum class SqlColumnTypes { DeclaredText, ServerTypeNumbers, QtTypes };
// How the database stores a name written without quotes.
enum class SqlNameCase { AsWritten, Lower, Upper };
// What a schema script creates that a rebuild drops.
enum class SqlObjectType { Table, Sequence, Function };

// How the driver's own tools split a script: at ";" outside quotes, comments and BEGIN ... END
// of a CREATE, or at lines "GO"; with dollar-quoted bodies; with PL/SQL blocks ended by "/".
struct SqlScriptSyntax {
    bool goBatches = false;
    bool dollarQuotes = false;
    bool slashEndsBlocks = false;
};

// How a declared schema (schema_declaration.h) is written as this database's DDL. In the
// statement patterns "{table}", "{column}" (the numbered one), "{storedColumn}" (its stored
// spelling), "{sequence}", "{trigger}", "{columns}" (all, in order) and "{numberedColumns}" (the
// same with the sequence's next value for the numbered one) stand for the names.
struct SqlSchemaForms {
    QStringList header;                               // comment lines opening the script
    QList<std::pair<FieldType, QString>> columnTypes; // "{length}": the declared length
    QString dateTimeCheck;         // "%1": the column; what a date-time value must satisfy
    bool keyColumnsNotNull = true; // false: a key column is NOT NULL only where declared so
    QString keyConstraint;         // "{table}", "{columns}"
    QString uniqueConstraint;      // "{table}", "{columns}"
    // Written after the type of a column the database numbers when it is left out; blank: no
    // such words (SQLite numbers its rowid, Oracle a sequence and a trigger).
    QString identity;
    // A column numbered by the database must be the key by itself (SQLite's rowid).
    bool numberedColumnIsTheKey = false;
    QString sequenceName; // "{table}"
    QString triggerName;  // "{table}"
    QString sequence;     // the statement creating the sequence; blank: none is used
    // The statements that number a row sent with 0 (or NULL), each complete with its end.
    QStringList zeroNumbering;
    // They restate every column (an INSTEAD OF trigger): only used where rows send 0.
    bool zeroNumberingRestatesColumns = false;
};

// Expressions that differ between the databases, by name; "%1" and "%2" are the arguments.
// Blank: not written for this database.
struct SqlExpressions {
    QString greatest;      // "%1": the values, comma-separated
    QString least;         // the same
    QString isoWeekday;    // of date-time %1: 1 Monday to 7 Sunday
    QString wholePart;     // %1 without its fraction, toward zero
    QString roundHalfAway; // %1 to a whole number, halves away from zero
    // The value %1 of the group's row with the least %2. On SQLite a bare column beside
    // MIN(%2): the same SELECT must hold MIN(%2).
    QString firstInOrder;
    QString dateTimeLiteral; // "%1": canonical text "YYYY-MM-DD HH:MM:SS"
};

// Everything that differs between the databases, one object per driver name: SQLITE, PG,
// MSSQL, ORA. The differences are declared as data in one table; callers ask, never compare
// driver names.
class VARNEL_DATA_EXPORT SqlDialect {
public:
    struct Traits {
        QString name;     // "SQLITE", "PG", "MSSQL", "ORA"
        QString qtDriver; // "QSQLITE", "QPSQL", "QODBC"
        // Connection
        SqlAddressing addressing = SqlAddressing::OdbcString;
        QString connectOptions;        // Qt's connect options
        QStringList sessionStatements; // run on every new connection before any other
        bool ownTextFunctions = false; // CHR, UPPER and LOWER are registered on the connection
        QString odbcDriverVariable;    // environment variable naming the ODBC driver
        QString odbcDriverDefault;
        QString odbcServerKey;           // blank: the server goes in front of the database, "a/b"
        QChar odbcPortSeparator;         // in the server attribute, in place of ':'
        QString odbcDatabaseKey;         // "DATABASE", "DBQ"
        QString odbcTrustCertificateKey; // blank: the driver has no such attribute
        // Statements
        QString concatOperator;
        // "%1" without its trailing blanks, for comparing computed text as the fixed-width
        // columns compare: blank-padded where the server's "=" is, RTRIM elsewhere.
        QString withoutTrailingBlanks = QStringLiteral("RTRIM (%1)");
        QStringList keptSections; // "{IF tag}" sections kept besides the dialect's own name
        bool assignsLogIds = true;
        bool supportsReturning = false;
        QString beginWriteTransaction; // takes the write lock at once where the database can
        // Opens a transaction holding the write lock on table "%1" (beginLockedWrite).
        QStringList lockedWrite;
        QString savepoint; // "%1": the savepoint's name; blank: none
        QString rollbackToSavepoint;
        QString releaseSavepoint; // blank: a savepoint ends with its transaction
        // A failed statement leaves the whole transaction unusable until it rolls back.
        bool failureAbortsTransaction = false;
        // Statements that need no answer of another go to the server together (libpq's
        // pipeline through the driver's handle): one round trip for all of them.
        bool pipelinesStatements = false;
        // How a unit of work of the data server starts its transaction; blank: the driver's
        // own way (which also turns an ODBC connection's automatic commit off).
        QString beginUnitOfWork;
        // A lock of the session that no other session gets until it is released, asked for
        // with two integer values; answers one row, true when taken. Blank: the database has
        // none (a database in a file locks a file beside it instead).
        QString trySessionLock;
        QString releaseSessionLock;
        SqlNameCase unquotedNameCase = SqlNameCase::AsWritten;
        bool dateTimesAsText = false; // canonical text "YYYY-MM-DD HH:MM:SS", whole seconds
        bool booleansAsIntegers = false;
        SqlColumnTypes columnTypes = SqlColumnTypes::QtTypes;
        QList<std::pair<int, FieldType>> serverTypeNumbers; // for ServerTypeNumbers
        // Schema
        QString schemaScript; // file name of the schema script written from the declaration
        SqlSchemaForms schema;
        SqlExpressions expressions;
        SqlScriptSyntax scriptSyntax;
        bool transactionalDdl = true; // DDL rolls back with its transaction
        QString tablesQuery;          // the current schema's base tables, one name per row
        QString dropTable;            // "%1": the name; blank: goes with its table
        QString dropSequence;
        QString dropFunction;
        // Objects outside the schema that hang on its tables or functions, one description a
        // row; bound to the stored names, comma-separated, of the tables and of the functions.
        // Blank: the database refuses such a drop by itself.
        QString foreignDependentsQuery;
    };

    // Upper-cases the name before choosing; any name that is no driver gets the MSSQL object,
    // as the system treats unknown drivers.
    static const SqlDialect& forDriver(const QString& driverName);
    // The same, but null for a name that is no driver.
    static const SqlDialect* tryForDriver(const QString& driverName);
    // The names tryForDriver knows, in a stable order.
    static QStringList driverNames();

    const Traits& traits() const { return m_traits; }
    const QString& name() const { return m_traits.name; }
    const QString& qtDriver() const { return m_traits.qtDriver; }
    SqlAddressing addressing() const { return m_traits.addressing; }
    bool storesInFile() const { return m_traits.addressing == SqlAddressing::File; }
    const QStringList& sessionStatements() const { return m_traits.sessionStatements; }
    const QString& concatOperator() const { return m_traits.concatOperator; }
    // The text expression as "=" compares it without regard to trailing blanks.
    QString withoutTrailingBlanks(const QString& expression) const {
        return m_traits.withoutTrailingBlanks.arg(expression);
    }
    // Whether the database assigns log ids (RMT_ERRO, rmt_nove); false for ORA, which writes 0.
    bool assignsLogIds() const { return m_traits.assignsLogIds; }
    // Whether INSERT/UPDATE ... RETURNING * gives the stored row back.
    bool supportsReturning() const { return m_traits.supportsReturning; }
    const QString& beginWriteTransaction() const { return m_traits.beginWriteTransaction; }
    bool supportsSavepoints() const { return !m_traits.savepoint.isEmpty(); }
    bool transactionalDdl() const { return m_traits.transactionalDdl; }
    SqlNameCase unquotedNameCase() const { return m_traits.unquotedNameCase; }

    // Whether a dialect section "{IF <tag>}" is kept: its own name, and "ORA" for SQLITE and
    // PG, which take the Oracle ("||") forms of the statements.
    bool keepsSection(const QString& tag) const;
    // The spellings to try for a name written without quotes, the stored one first.
    QStringList nameSpellings(const QString& name) const;
    // The column type for a server's type number; nullopt for a number not in the table.
    std::optional<FieldType> serverColumnType(int typeNumber) const;
    // The statement that drops a schema object; blank when it goes with its table.
    QString dropStatement(SqlObjectType type, const QString& name) const;
    // The script that creates the declared tables, with the statement ends the database's own
    // tools expect. Throws Exception for a name in the declaration that is not a plain
    // identifier, or a numbered column that is none of the table's integer columns.
    QString schemaScript(const QList<SchemaTable>& tables) const;
    // The type of a column of the kind (and length).
    QString columnType(FieldType type, int length = 0) const;

    // The named expressions (SqlExpressions); each throws Exception where this database has
    // no form written for it.
    QString greatest(const QStringList& values) const;
    QString least(const QStringList& values) const;
    QString isoWeekday(const QString& dateTime) const;
    QString wholePart(const QString& number) const;
    QString roundHalfAway(const QString& number) const;
    QString firstInOrder(const QString& value, const QString& order) const;
    QString dateTimeLiteral(const QString& canonicalText) const;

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
    enum class Kind { Sqlite, Postgres, SqlServer, Oracle };
    SqlDialect(Kind kind, Traits traits)
        : m_kind(kind)
        , m_traits(std::move(traits)) {}
    Kind kind() const { return m_kind; }
    static const QList<const SqlDialect*>& all();

    Kind m_kind;
    Traits m_traits;
};

} // namespace varnel
