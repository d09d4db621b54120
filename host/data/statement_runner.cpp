/*
 * Runs SQL on a Qt connection and returns typed rows. run turns named parameters into bound values
 * for runBound, which takes a prepared query from a per-thread store and can guard the execution
 * with a savepoint. Batches go without savepoints, one statement at a time or through a libpq
 * pipeline where the dialect has one. Reading begins with describe, which settles the column
 * kinds; a column still unknown takes its kind from its values, so its rows are read in full
 * first. Prepared statements belong to one session and are dropped when the connection's handle
 * changes.
 */
#include "statement_runner.h"

#include "sql_statement.h"
#include "statement_faults.h"

#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <type_traits>

namespace varnel {

namespace {

// The first number after a parenthesis: 30 for "VARCHAR(30)", 10 for "NUMERIC(10,2)", 0 when there
// is none.
int sizeIn(const QString& decl) {
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = re.match(decl);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

ColumnInfo fromSqliteDecl(const QString& name, const char* decl) {
    ColumnInfo c{name, FieldType::Unknown, 0};
    if (!decl)
        return c; // an expression: typed from its values
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    c.size = sizeIn(d);
    // The order of the tests matters, since they look for parts of words. SMALLINT, BIGINT and
    // TINYINT all contain INT and must come before it, and "CHARACTER VARYING(20)" must meet
    // VARYING before the test for a leading CHAR. A declared type that none of them knows counts
    // as text.
    if (d.contains(QLatin1String("SMALLINT")))
        c.type = FieldType::SmallInt;
    else if (d.contains(QLatin1String("BIGINT")))
        c.type = FieldType::LargeInt;
    else if (d.contains(QLatin1String("TINYINT")))
        c.type = FieldType::ShortInt;
    else if (d.contains(QLatin1String("INT")))
        c.type = FieldType::Integer;
    else if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        c.type = FieldType::DateTime;
    else if (d.contains(QLatin1String("VARCHAR")) || d.contains(QLatin1String("VARYING")))
        c.type = FieldType::String;
    else if (d.startsWith(QLatin1String("CHAR")) || d.startsWith(QLatin1String("NCHAR")))
        c.type = FieldType::FixedChar;
    else if (d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")) ||
             d.contains(QLatin1String("MEMO")))
        c.type = FieldType::Memo;
    else if (d.contains(QLatin1String("MONEY")))
        c.type = FieldType::Currency;
    else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
             d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUMERIC")) ||
             d.contains(QLatin1String("DECIMAL")))
        c.type = FieldType::Float;
    else if (d.contains(QLatin1String("BOOL")))
        c.type = FieldType::Boolean;
    else if (d.contains(QLatin1String("IMAGE")) || d.contains(QLatin1String("GRAPHIC")))
        c.type = FieldType::Graphic;
    else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BYTEA")))
        c.type = FieldType::Blob;
    else
        c.type = FieldType::String;
    // A size has a meaning for text alone; the 10 read from "NUMERIC(10,2)" is dropped here.
    if (!isStringType(c.type))
        c.size = 0;
    return c;
}

// A type number the dialect does not know leaves the column Unknown, which makes readAll infer its
// kind from the values. Qt reports a length it does not know as a negative number, hence the lower
// bound of 0.
ColumnInfo fromServerType(const QSqlField& f, const SqlDialect& dialect) {
    ColumnInfo c{f.name(), dialect.serverColumnType(f.typeID()).value_or(FieldType::Unknown), 0};
    if (isStringType(c.type) && c.type != FieldType::Memo)
        c.size = std::max(0, f.length());
    return c;
}

// For drivers whose own Qt types are all there is to go by. A type not listed stays Unknown and is
// inferred from the values later.
ColumnInfo fromMetaType(const QSqlField& f) {
    ColumnInfo c{f.name(), FieldType::Unknown, 0};
    switch (f.metaType().id()) {
    case QMetaType::Short:
        c.type = FieldType::SmallInt;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
        c.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        c.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c.type = FieldType::Float;
        break;
    case QMetaType::Bool:
        c.type = FieldType::Boolean;
        break;
    case QMetaType::QDate:
        c.type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        c.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        c.type = FieldType::Blob;
        break;
    case QMetaType::QString:
        c.type = FieldType::String;
        c.size = std::max(0, f.length());
        break;
    default:
        break;
    }
    return c;
}

// SQLite's form of a date-time column value, "YYYY-MM-DD HH:MM:SS".
bool isSqliteDateTimeText(const Variant& v) {
    if (!v.isString())
        return false;
    const QString text = v.toString();
    // The length rules out partial forms: a date alone has 10 characters and stays text.
    return text.size() == 19 && tryFromSqliteText(text).has_value();
}

// An expression column takes the kind its values have. Where date-times are stored as text
// (SQLite) an expression over date-time columns (MIN, MAX) gives that text, which is read as
// the date-time that other servers give.
FieldType inferType(const DataPacket& packet, int col, bool textDates) {
    FieldType type = FieldType::Unknown;
    for (const auto& row : packet.rows) {
        const Variant& v = row[col];
        // Empty and null values say nothing about the kind. A column that has no others ends up as
        // String.
        if (v.isEmptyOrNull())
            continue;
        FieldType t = FieldType::String;
        // Tested before the rest because such a value is a string, which would otherwise keep the
        // default kind.
        if (textDates && isSqliteDateTimeText(v))
            t = FieldType::DateTime;
        else if (v.isInteger())
            t = v.type() == VarType::Int64 || v.type() == VarType::UInt64 ? FieldType::LargeInt
                                                                          : FieldType::Integer;
        else if (v.isNumeric())
            t = FieldType::Float;
        else if (v.type() == VarType::Date)
            t = FieldType::DateTime;
        else if (v.type() == VarType::Boolean)
            t = FieldType::Boolean;
        // Kinds that differ are widened: Integer with LargeInt gives LargeInt, an integer kind
        // with Float gives Float, and any other mix gives String. Once String, a column stays so
        // whatever the later rows hold.
        if (type == FieldType::Unknown)
            type = t;
        else if (type != t)
            type = (isIntegerType(type) || type == FieldType::Float) &&
                           (isIntegerType(t) || t == FieldType::Float)
                       ? (type == FieldType::Integer && t == FieldType::Integer ? FieldType::Integer
                          : isIntegerType(type) && isIntegerType(t) ? FieldType::LargeInt
                                                                    : FieldType::Float)
                       : FieldType::String;
    }
    return type == FieldType::Unknown ? FieldType::String : type;
}

// Statements prepared once per connection and text, and run again with new values: a run
// sends the same few texts thousands of times, and preparing costs SQLite a parse and
// PostgreSQL a round trip each time.
class PreparedStatements {
public:
    // Qt discourages copies, but a copy shares the one prepared statement, which is the point.
    static QSqlQuery share(const QSqlQuery& query) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        return QSqlQuery(query);
        QT_WARNING_POP
    }

    // The query of that text on that connection, prepared, when one is kept and free.
    std::optional<QSqlQuery> take(const QSqlDatabase& db, const QString& sql, bool forwardOnly) {
        Connection& c = connection(db);
        const auto it = c.entries.constFind(sql);
        // One still being read (someone walks its rows) is left alone.
        if (it != c.entries.constEnd() && it->query.isForwardOnly() == forwardOnly &&
            !(it->query.isSelect() && it->query.isActive()))
            return share(it->query);
        // The caller then prepares a new query, and keep puts it in the place of this entry. A
        // reader of the old one goes on undisturbed, since its copy holds the shared result.
        return std::nullopt;
    }

    // When the store is full it is emptied whole instead of by age. Queries that callers still
    // hold survive, because they share the result and not the entry.
    void keep(const QSqlDatabase& db, const QString& sql, const QSqlQuery& query) {
        Connection& c = connection(db);
        // Texts built from values (a list narrowed by hand) must not fill memory.
        if (c.entries.size() >= kMaxPerConnection)
            c.entries.clear();
        Entry& entry = c.entries[sql];
        entry.query = share(query);
        // A new statement under an old text may have other columns, so they are described again on
        // its first run.
        entry.columns.reset();
    }

    // The columns described for a kept query, to be filled on its first run; null for one
    // that is not kept.
    std::optional<QVector<ColumnInfo>>* columnsOf(const QSqlDatabase& db, const QSqlQuery& query) {
        // The text alone does not identify a query, as another one with the same text may have
        // taken its place; comparing the results does. The pointer returned leads into the hash
        // and holds only until an entry is added or removed.
        Connection& c = connection(db);
        const auto it = c.entries.find(query.lastQuery());
        if (it == c.entries.end() || it->query.result() != query.result())
            return nullptr;
        return &it->columns;
    }

    void forget(const QString& connectionName) { m_connections.remove(connectionName); }

private:
    static constexpr qsizetype kMaxPerConnection = 256;
    struct Entry {
        Entry() = default;
        // Written out so that the copies the hash makes go through share: both then stand for the
        // same prepared statement.
        Entry(const Entry& other)
            : query(share(other.query))
            , columns(other.columns) {}
        Entry& operator=(const Entry& other) {
            query = share(other.query);
            columns = other.columns;
            return *this;
        }
        QSqlQuery query;
        // A statement's columns stay what they were when it was prepared.
        std::optional<QVector<ColumnInfo>> columns;
    };
    struct Connection {
        // Kept for comparison alone; it tells one session from the next under the same connection
        // name.
        const void* handle = nullptr;
        QHash<QString, Entry> entries;
    };

    // A connection closed and opened again under its name has lost its statements.
    Connection& connection(const QSqlDatabase& db) {
        Connection& c = m_connections[db.connectionName()];
        // The variant holds a pointer, and its data is the address of that pointer, hence the
        // extra level in the cast. The pointer's type differs by driver and does not matter for a
        // comparison. A connection without a valid handle counts as null.
        const QVariant native = db.driver()->handle();
        const void* handle =
            native.isValid() ? *static_cast<void* const*>(native.constData()) : nullptr;
        if (c.handle != handle) {
            c.entries.clear();
            c.handle = handle;
        }
        return c;
    }

    QHash<QString, Connection> m_connections;
};

PreparedStatements& preparedStatements() {
    // Qt connections belong to the thread that made them.
    thread_local PreparedStatements statements;
    return statements;
}

// With VARNEL_STATEMENT_TRACE naming a file, each text prepared is added to it as one line
// (values are bound, never in the text): what a benchmark asks the database to plan.
void trace(const QString& sql) {
    // Set up at the first call, so a later change of the variable has no effect. If the file
    // cannot be opened, tracing is off for the whole run and no error is raised.
    static QFile* file = [] {
        const QString path = qEnvironmentVariable("VARNEL_STATEMENT_TRACE");
        if (path.isEmpty())
            return static_cast<QFile*>(nullptr);
        auto* f = new QFile(path);
        return f->open(QIODevice::Append | QIODevice::Text) ? f : (delete f, nullptr);
    }();
    if (!file)
        return;
    QString line = sql;
    line.replace(u'\n', u' ').replace(u'\r', u' ').append(u'\n');
    file->write(line.toUtf8());
    // Flushed line by line, so that the trace is complete even if the process ends abruptly.
    file->flush();
}

// Statements that may change what prepared ones refer to.
bool changesSchema(const QString& sql) {
    // Looks at the first word only, after blanks. The word boundary keeps a name such as CREATED
    // from matching.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

#ifdef VARNEL_STATEMENT_FAULTS
uint64_t gFaultAt = 0;
uint64_t gSent = 0;
uint64_t gBatchFaultAt = 0;
uint64_t gBatchSent = 0;
#endif

// Every statement passes here just before it reaches the database.
void sending() {
#ifdef VARNEL_STATEMENT_FAULTS
    // Incremented before the comparison, so numbering starts at 1 and a fault number of 0 matches
    // nothing.
    if (++gSent == gFaultAt)
        throw DatabaseError(QStringLiteral("injected fault at statement %1").arg(gSent));
#endif
}

// Every statement of a batch, before any of the batch reaches the database.
void sendingInBatch() {
#ifdef VARNEL_STATEMENT_FAULTS
    if (++gBatchSent == gBatchFaultAt)
        throw DatabaseError(
            QStringLiteral("injected fault at statement %1 of a batch").arg(gBatchSent));
#endif
}

// The names of the statements prepared on a PostgreSQL session for pipelines, apart from
// the driver's own; a session opened again under the same connection name has none.
class PipelineNames {
public:
    // Empty when the text has not been prepared on this session, which runPipeline takes as the
    // sign to prepare it.
    QByteArray nameOf(const QSqlDatabase& db, const void* handle, const QString& sql) {
        Connection& c = connection(db, handle);
        return c.names.value(sql);
    }
    // The number goes on rising when the stored names are cleared: the session still holds the
    // statements under their old names, and PostgreSQL refuses to prepare a second one under a
    // name in use.
    QByteArray newName() { return "varnel_lote_" + QByteArray::number(++m_next); }
    void remember(const QSqlDatabase& db, const void* handle, const QString& sql,
                  const QByteArray& name) {
        Connection& c = connection(db, handle);
        // Texts built from values must not fill the session.
        if (c.names.size() >= 256)
            c.names.clear();
        c.names.insert(sql, name);
    }
    void forget(const QString& connectionName) { m_connections.remove(connectionName); }

private:
    struct Connection {
        const void* handle = nullptr;
        QHash<QString, QByteArray> names;
    };
    Connection& connection(const QSqlDatabase& db, const void* handle) {
        Connection& c = m_connections[db.connectionName()];
        // Names from an earlier session would refer to statements that the new one does not have.
        if (c.handle != handle) {
            c.names.clear();
            c.handle = handle;
        }
        return c;
    }
    QHash<QString, Connection> m_connections;
    quint64 m_next = 0;
};

PipelineNames& pipelineNames() {
    thread_local PipelineNames names;
    return names;
}

// libpq, reached where PostgreSQL is used: the driver's plugin has it loaded by then, and a
// program that works on SQLite alone never maps it and the libraries it needs.
struct Libpq {
    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQcmdTuples) cmdTuples = nullptr;
    decltype(&::PQenterPipelineMode) enterPipelineMode = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQexitPipelineMode) exitPipelineMode = nullptr;
    decltype(&::PQfmod) fmod = nullptr;
    decltype(&::PQfname) fname = nullptr;
    decltype(&::PQftype) ftype = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQgetisnull) getisnull = nullptr;
    decltype(&::PQgetvalue) getvalue = nullptr;
    decltype(&::PQisBusy) isBusy = nullptr;
    decltype(&::PQnfields) nfields = nullptr;
    decltype(&::PQntuples) ntuples = nullptr;
    decltype(&::PQpipelineStatus) pipelineStatus = nullptr;
    decltype(&::PQpipelineSync) pipelineSync = nullptr;
    decltype(&::PQresultErrorField) resultErrorField = nullptr;
    decltype(&::PQresultErrorMessage) resultErrorMessage = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQsendPrepare) sendPrepare = nullptr;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared = nullptr;
    decltype(&::PQtransactionStatus) transactionStatus = nullptr;

    // Tried once per process, and a failure is final. The library is not closed after a success,
    // so the function pointers stay valid.
    static const Libpq* get() {
        static const Libpq* loaded = [] {
            // RTLD_NOLOAD finds the copy already in the process, which is the one that made the
            // driver's connection. Only when there is none does the second call load it.
            void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
            if (!lib)
                lib = dlopen("libpq.so.5", RTLD_NOW);
            if (!lib)
                return static_cast<Libpq*>(nullptr);
            auto* pq = new Libpq;
            bool all = true;
            const auto resolve = [&](auto& function, const char* name) {
                function =
                    reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(lib, name));
                // One missing function, as in a libpq without pipelines, makes the whole table
                // unusable, so users of a non-null table need not test its members.
                all = all && function;
            };
            resolve(pq->clear, "PQclear");
            resolve(pq->cmdTuples, "PQcmdTuples");
            resolve(pq->enterPipelineMode, "PQenterPipelineMode");
            resolve(pq->errorMessage, "PQerrorMessage");
            resolve(pq->exitPipelineMode, "PQexitPipelineMode");
            resolve(pq->fmod, "PQfmod");
            resolve(pq->fname, "PQfname");
            resolve(pq->ftype, "PQftype");
            resolve(pq->getResult, "PQgetResult");
            resolve(pq->getisnull, "PQgetisnull");
            resolve(pq->getvalue, "PQgetvalue");
            resolve(pq->isBusy, "PQisBusy");
            resolve(pq->nfields, "PQnfields");
            resolve(pq->ntuples, "PQntuples");
            resolve(pq->pipelineStatus, "PQpipelineStatus");
            resolve(pq->pipelineSync, "PQpipelineSync");
            resolve(pq->resultErrorField, "PQresultErrorField");
            resolve(pq->resultErrorMessage, "PQresultErrorMessage");
            resolve(pq->resultStatus, "PQresultStatus");
            resolve(pq->sendPrepare, "PQsendPrepare");
            resolve(pq->sendQueryPrepared, "PQsendQueryPrepared");
            resolve(pq->transactionStatus, "PQtransactionStatus");
            return all ? pq : (delete pq, static_cast<Libpq*>(nullptr));
        }();
        return loaded;
    }
};

// pg_type's numeric.
constexpr Oid kNumericOid = 1700;

// A bound value as PostgreSQL's text form; null for a null.
std::optional<QByteArray> pgText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString().toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest digits that read back as the same double: 0.1 is sent as "0.1", without the
        // tail of its binary value. That matters because runPipeline declares such a parameter as
        // numeric.
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return QByteArray(v.toBool() ? "t" : "f");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The date and time are sent as they stand, with milliseconds and no zone.
        return (dt.date().toString(Qt::ISODate) + u' ' +
                dt.time().toString(QStringLiteral("HH:mm:ss.zzz")))
            .toLatin1();
    }
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// A digit run of a PostgreSQL text value; -1 when the text ends or holds no digit there.
int digitsAt(const char* text, int& pos, int count) {
    // `pos` is moved past the digits read and, on a failure, stays at the character that was not
    // one. The terminating zero is no digit either, so the loop does not run past the text.
    int value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as the day count, without a time zone: the session is UTC.
std::optional<TDateTime> pgDateTime(const char* text) {
    int pos = 0;
    const int y = digitsAt(text, pos, 4);
    // Each part needs its separator, which ++pos steps over; a missing one gives -1 and the whole
    // text is refused. A value such as "infinity" already fails at the year.
    const int mo = text[pos] == '-' ? digitsAt(text, ++pos, 2) : -1;
    const int d = text[pos] == '-' ? digitsAt(text, ++pos, 2) : -1;
    if (y < 0 || mo < 0 || d < 0)
        return std::nullopt;
    // A date without a time keeps these zeros and means midnight.
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (text[pos] == ' ' || text[pos] == 'T') {
        h = digitsAt(text, ++pos, 2);
        mi = text[pos] == ':' ? digitsAt(text, ++pos, 2) : -1;
        sec = text[pos] == ':' ? digitsAt(text, ++pos, 2) : -1;
        if (h < 0 || mi < 0 || sec < 0)
            return std::nullopt;
        if (text[pos] == '.') {
            // Digits count 100, 10 and 1 milliseconds, then nothing: ".5" is 500, and ".123456" is
            // 123, cut and not rounded.
            int scale = 100;
            for (++pos; text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
                ms += (text[pos] - '0') * scale;
        }
    }
    // digitsAt checks for digits alone; whether the parts make a real date and time is decided
    // here, and either one failing refuses the value.
    const auto date = tryEncodeDate(y, mo, d);
    const auto time = tryEncodeTime(h, mi, sec, ms);
    if (!date || !time)
        return std::nullopt;
    return composeDateTime(*date, *time);
}

} // namespace

#ifdef VARNEL_STATEMENT_FAULTS
void StatementFaults::failAt(uint64_t n) {
    gFaultAt = n;
    gSent = 0;
}

uint64_t StatementFaults::counted() {
    return gSent;
}

void StatementFaults::recount(uint64_t count) {
    gSent = count;
}

void StatementFaults::standIn(uint64_t n) {
    // With the fault at 5, 3 sent and 4 stood in for, the range is 4 to 7 and holds the 5: the
    // count stops at 5 and the call throws. Otherwise it moves on by the whole of n.
    if (gFaultAt > gSent && gFaultAt <= gSent + n) {
        gSent = gFaultAt;
        throw DatabaseError(QStringLiteral("injected fault at statement %1").arg(gFaultAt));
    }
    gSent += n;
}

void StatementFaults::failInBatchAt(uint64_t n) {
    gBatchFaultAt = n;
    gBatchSent = 0;
}

uint64_t StatementFaults::countedInBatch() {
    return gBatchSent;
}
#endif

// Both stores are per thread, so this has to be called on the thread that ran the connection's
// statements.
void forgetPreparedStatements(const QString& connectionName) {
    preparedStatements().forget(connectionName);
    pipelineNames().forget(connectionName);
}

// Prefers the server's own message, then the driver's, then the text Qt makes of both, and takes
// the first that is not blank.
QString sqlErrorText(const QSqlQuery& query) {
    const QSqlError e = query.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

StatementRunner::Savepoint::Savepoint(const StatementRunner& runner, bool active, const char* name)
    : m_runner(runner)
    , m_active(active)
    , m_name(name) {
    // If this fails the constructor throws and the destructor does not run, so no undo is sent for
    // a savepoint that was not made.
    if (m_active)
        send(m_runner.m_dialect.traits().savepoint, true);
}

// Does its work when release was not reached, which is to say when the guarded statement threw.
// Rolling back to a savepoint leaves it in place, so it is released afterwards. Nothing may leave
// a destructor that runs during an exception, hence the unraised errors and the catch.
StatementRunner::Savepoint::~Savepoint() {
    if (!m_active)
        return;
    try {
        send(m_runner.m_dialect.traits().rollbackToSavepoint, false);
        send(m_runner.m_dialect.traits().releaseSavepoint, false);
    } catch (...) {
        // The statement's own error is the one to report.
    }
}

void StatementRunner::Savepoint::release() {
    if (!m_active)
        return;
    // Cleared before sending: if the release itself fails, its error goes out and the destructor
    // does not try to undo as well.
    m_active = false;
    send(m_runner.m_dialect.traits().releaseSavepoint, true);
}

void StatementRunner::Savepoint::send(const QString& pattern, bool raise) const {
    // An empty pattern means that the dialect has no such command; the step is skipped and not
    // counted.
    if (pattern.isEmpty())
        return;
    m_runner.countRoundTrip();
    QSqlQuery q(m_runner.m_db);
    // Runs apart from sending and the statement counter, so savepoints do not shift the numbering
    // of the statements they guard, though they do count as round trips.
    if (!q.exec(pattern.arg(QLatin1String(m_name))) && raise)
        throw DatabaseError(sqlErrorText(q));
}

StatementRunner::StatementRunner(QSqlDatabase db, const SqlDialect& dialect, uint64_t* counter,
                                 uint64_t* roundTrips)
    : m_db(std::move(db))
    , m_dialect(dialect)
    , m_counter(counter)
    , m_roundTrips(roundTrips) {}

QSqlQuery StatementRunner::run(const QString& sql, const ValueOf& valueOf) {
    // The same few texts come again and again; their markers are found once.
    thread_local QHash<QString, PositionalStatement> positional;
    auto it = positional.constFind(sql);
    if (it == positional.constEnd()) {
        // Emptied when full, so that texts built from values do not pile up; a text that comes
        // back is just read again.
        if (positional.size() >= 512)
            positional.clear();
        it = positional.insert(sql, toPositional(sql));
    }
    // A copy, because valueOf is the caller's code: if it ran a statement through here, the store
    // could be cleared or rearranged under a reference.
    const PositionalStatement p = *it;
    QVector<QVariant> values;
    values.reserve(p.occurrences.size());
    // One value for each marker, not for each name: "A = :X OR B = :X" asks for X twice and binds
    // it at 0 and 1.
    for (const QString& name : p.occurrences) {
        const auto [value, type] = valueOf(name);
        values.append(m_dialect.bindValue(value, type));
    }
    return runBound(p.sql, values);
}

// Gives a query ready for binding, from the store when a free one is there. Callers must finish or
// drop the rows of one run before the same text can be reused.
QSqlQuery StatementRunner::prepared(const QString& sql, bool forwardOnly) {
    PreparedStatements& cache = preparedStatements();
    if (changesSchema(sql)) {
        // Everything kept for the connection goes, since any of it may refer to what is about to
        // change. The statement itself is neither looked up nor kept.
        cache.forget(m_db.connectionName());
    } else {
        if (std::optional<QSqlQuery> kept = cache.take(m_db, sql, forwardOnly))
            return std::move(*kept);
    }
    QSqlQuery query(m_db);
    // Set before preparing, as Qt asks; that is also why take compares this flag and does not
    // change it on a kept query.
    query.setForwardOnly(forwardOnly);
    // Makes drivers that support it give numeric columns as doubles, where they could otherwise
    // give them as text.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.prepare(sql))
        throw DatabaseError(sqlErrorText(query));
    // Reached only for a text newly prepared, so a statement reused from the store leaves no line.
    trace(sql);
    if (!changesSchema(sql))
        cache.keep(m_db, sql, query);
    return query;
}

QSqlQuery StatementRunner::runBound(const QString& sql, const QVector<QVariant>& values) {
    // Made before the savepoint, so that a statement not kept is freed after the undo.
    QSqlQuery query;
    // A statement the server refuses to prepare also aborts a transaction.
    Savepoint savepoint(*this, m_savepointEach, "varnel_sentencia");
    // A forward-only PostgreSQL result is streamed; releasing the savepoint would drop its rows.
    query = prepared(sql, !m_savepointEach);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    // Counted before the execution, so a statement that fails is counted too.
    if (m_counter)
        ++*m_counter;
    countRoundTrip();
    // An injected fault is thrown while the savepoint is active, and so takes the same undo as a
    // real failure.
    sending();
    if (!query.exec())
        throw DatabaseError(sqlErrorText(query));
    // Up to here any exception makes the savepoint's destructor undo the statement. After the
    // release its effects belong to the surrounding transaction.
    savepoint.release();
    return query;
}

// Sends the text as it is, with no preparation, no values and no place in the store or the trace.
// Failures are handled as in runBound.
QSqlQuery StatementRunner::runPlain(const QString& sql) {
    if (changesSchema(sql))
        preparedStatements().forget(m_db.connectionName());
    // Declared before the savepoint for the same reason as in runBound: locals are destroyed in
    // reverse order, so the undo is sent first.
    QSqlQuery query(m_db);
    Savepoint savepoint(*this, m_savepointEach, "varnel_sentencia");
    query.setForwardOnly(!m_savepointEach);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (m_counter)
        ++*m_counter;
    countRoundTrip();
    sending();
    if (!query.exec(sql))
        throw DatabaseError(sqlErrorText(query));
    savepoint.release();
    return query;
}

// Gives one result per statement, in their order, with either rows or a count filled in. No
// savepoint is taken: the first failure throws, the results so far are lost, and undoing the
// earlier statements is left to the caller's transaction.
QVector<BatchResult> StatementRunner::runBatch(const QVector<BoundStatement>& statements) {
    if (statements.isEmpty())
        return {};
    if (m_dialect.traits().pipelinesStatements)
        return runPipeline(statements);
    QVector<BatchResult> out;
    out.reserve(statements.size());
    for (const BoundStatement& statement : statements) {
        QSqlQuery query = runInBatch(statement);
        BatchResult result;
        if (query.isSelect())
            result.rows = readAll(query);
        else
            result.affected = query.numRowsAffected();
        out.append(std::move(result));
    }
    return out;
}

QSqlQuery StatementRunner::runInBatch(const BoundStatement& statement) {
    // Forward-only at all times here, because no savepoint is released between the execution and
    // the reading of the rows.
    QSqlQuery query = prepared(statement.sql, true);
    for (qsizetype i = 0; i < statement.values.size(); ++i)
        query.bindValue(int(i), statement.values[i]);
    if (m_counter)
        ++*m_counter;
    countRoundTrip();
    sendingInBatch();
    if (!query.exec())
        throw DatabaseError(sqlErrorText(query));
    return query;
}

// For a single statement whose rows should go to the receiver as they are read instead of being
// gathered in a BatchResult.
void StatementRunner::readBatchInto(const BoundStatement& statement, RowReceiver& receiver) {
    QSqlQuery query = runInBatch(statement);
    readInto(query, receiver);
}

// Queues all the statements and sends them with one sync, then reads the answers in the same
// order. Once the connection is in pipeline mode, errors are noted and thrown at the very end,
// because the mode can be left only after every result has been read.
QVector<BatchResult> StatementRunner::runPipeline(const QVector<BoundStatement>& statements) {
    const Libpq* libpq = Libpq::get();
    if (!libpq)
        throw DatabaseError(QStringLiteral("No se pudo cargar libpq para enviar un lote de "
                                           "sentencias"));
    const Libpq& pq = *libpq;
    const QVariant native = m_db.driver()->handle();
    // The driver names the handle's type by the struct behind libpq's typedef.
    const bool isPgConn = native.isValid() && (qstrcmp(native.typeName(), "pg_conn*") == 0 ||
                                               qstrcmp(native.typeName(), "PGconn*") == 0);
    // The type name is checked first, since the cast would otherwise read some other driver's
    // pointer as a connection.
    PGconn* conn = isPgConn ? *static_cast<PGconn* const*>(native.constData()) : nullptr;
    if (!conn)
        throw DatabaseError(QStringLiteral("No se obtuvo la conexión de PostgreSQL para enviar "
                                           "un lote de sentencias"));
    // A fault meant for one of them fails the batch before any is sent: the caller undoes its
    // item whole either way.
    for (qsizetype i = 0; i < statements.size(); ++i)
        sendingInBatch();
    if (pq.pipelineStatus(conn) != PQ_PIPELINE_OFF || pq.isBusy(conn) ||
        pq.transactionStatus(conn) == PQTRANS_ACTIVE)
        throw Exception(QStringLiteral("La conexión de PostgreSQL está ocupada con otra sentencia"),
                        ErrorKind::InvalidOperation);
    PipelineNames& names = pipelineNames();
    const void* handle = conn;
    // One entry for each command queued, in sending order. The server answers in that order, so
    // this list is what ties a result to its statement. A text prepared here has two entries, the
    // preparation and then the execution.
    struct Sent {
        qsizetype statement;
        QByteArray prepared; // the name a Parse gave, empty for an execution
        QString sql;
    };
    std::vector<Sent> sent;
    QString firstError;
    // Keeps the first message; what fails after it is mostly a consequence.
    const auto fail = [&](const QString& message) {
        if (firstError.isEmpty())
            firstError = message.trimmed();
    };
    if (!pq.enterPipelineMode(conn))
        throw DatabaseError(QString::fromUtf8(pq.errorMessage(conn)).trimmed());
    for (qsizetype i = 0; i < statements.size() && firstError.isEmpty(); ++i) {
        const BoundStatement& statement = statements[i];
        // Typed as the driver's literals are: a number with a fraction is numeric (a
        // small-integer column rounds it half away from zero), anything else takes the type its
        // place in the statement gives it. A text is prepared once per typing.
        std::vector<Oid> types;
        // The key under which the prepared name is stored: the text followed by a letter per
        // value. An integer, 2.5 and a null add "-n-". A null double counts as untyped.
        QString typing = statement.sql;
        for (const QVariant& v : statement.values) {
            const bool fraction =
                v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
            types.push_back(fraction && !v.isNull() ? kNumericOid : 0);
            typing += fraction && !v.isNull() ? u'n' : u'-';
        }
        QByteArray name = names.nameOf(m_db, handle, typing);
        int markers = 0;
        if (name.isEmpty()) {
            name = names.newName();
            const QByteArray text = numberedMarkers(statement.sql, &markers).toUtf8();
            // libpq reads as many types as there are markers, so the array is passed only when the
            // two counts agree; otherwise the server works the types out.
            if (!pq.sendPrepare(conn, name.constData(), text.constData(), markers,
                                markers == int(types.size()) ? types.data() : nullptr)) {
                fail(QString::fromUtf8(pq.errorMessage(conn)));
                break;
            }
            trace(statement.sql);
            sent.push_back({i, name, typing});
        }
        // `texts` owns the bytes and `values` only points at them, so it must stay untouched until
        // the send returns. A null pointer stands for NULL.
        std::vector<std::optional<QByteArray>> texts;
        texts.reserve(statement.values.size());
        for (const QVariant& v : statement.values)
            texts.push_back(pgText(v));
        std::vector<const char*> values;
        values.reserve(texts.size());
        for (const auto& t : texts)
            values.push_back(t ? t->constData() : nullptr);
        if (m_counter)
            ++*m_counter;
        // Without lengths and formats the values are zero-terminated text, and the final 0 asks
        // for text results, the form that readPipelined expects.
        if (!pq.sendQueryPrepared(conn, name.constData(), int(values.size()), values.data(),
                                  nullptr, nullptr, 0)) {
            fail(QString::fromUtf8(pq.errorMessage(conn)));
            break;
        }
        sent.push_back({i, QByteArray(), statement.sql});
    }
    // Sent even after a failure to queue, so that the server answers whatever did go out and the
    // connection can be brought back to normal use.
    if (!pq.pipelineSync(conn))
        fail(QString::fromUtf8(pq.errorMessage(conn)));
    // The whole batch counts as one round trip, however many statements it holds.
    countRoundTrip();

    QVector<BatchResult> out(statements.size());
    for (const Sent& command : sent) {
        // libpq ends each command's results with a null, so the inner loop stops exactly at the
        // border between one command and the next.
        while (PGresult* res = pq.getResult(conn)) {
            const ExecStatusType status = pq.resultStatus(res);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (!command.prepared.isEmpty()) {
                    // Remembered only now that the server has accepted it; a name whose
                    // preparation failed would break each later use of the text.
                    names.remember(m_db, handle, command.sql, command.prepared);
                } else if (status == PGRES_TUPLES_OK) {
                    // An exception must not leave from here: this result would not be freed, and
                    // the connection would stay in pipeline mode with answers unread.
                    try {
                        out[command.statement].rows = readPipelined(res);
                    } catch (const Exception& e) {
                        fail(e.message());
                    }
                } else {
                    // The text is empty for commands that report no row count, which atoi turns
                    // into 0.
                    out[command.statement].affected = std::atoi(pq.cmdTuples(res));
                }
            } else if (status != PGRES_PIPELINE_ABORTED) {
                // After one failure the server skips the rest up to the sync and marks it as
                // aborted. Those results are passed over in silence, so that the error which
                // caused them is the one reported.
                const char* state = pq.resultErrorField(res, PG_DIAG_SQLSTATE);
                fail(QString::fromUtf8(pq.resultErrorMessage(res)).trimmed() +
                     (state ? QStringLiteral("(%1)").arg(QLatin1String(state)) : QString()));
            }
            pq.clear(res);
        }
    }
    // The sync's own result, then the end of the pipeline.
    for (PGresult* res; (res = pq.getResult(conn));) {
        // Read before the clear, which frees the result.
        const bool synced = pq.resultStatus(res) == PGRES_PIPELINE_SYNC;
        pq.clear(res);
        if (synced)
            break;
    }
    if (!pq.exitPipelineMode(conn))
        fail(QString::fromUtf8(pq.errorMessage(conn)));
    // The connection is out of pipeline mode or has had its chance to leave it, so throwing is
    // possible at last.
    if (!firstError.isEmpty())
        throw DatabaseError(firstError);
    return out;
}

// Builds from libpq's text values the packet that readAll builds from a query. The function table
// is not tested for null, because runPipeline has got it before calling.
DataPacket StatementRunner::readPipelined(PGresult* res) const {
    const Libpq& pq = *Libpq::get();
    DataPacket packet;
    const int n = pq.nfields(res);
    packet.columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        // VARCHAR(30) comes with a modifier of 34 and gets size 30; without a declared width the
        // modifier is -1 and the size stays 0. A type number unknown to the dialect gives Unknown,
        // whose values are read below as text.
        ColumnInfo c{QString::fromUtf8(pq.fname(res, i)),
                     m_dialect.serverColumnType(int(pq.ftype(res, i))).value_or(FieldType::Unknown),
                     0};
        // A character column's modifier is its width and the four bytes of its header.
        if (isStringType(c.type) && c.type != FieldType::Memo && pq.fmod(res, i) > 4)
            c.size = pq.fmod(res, i) - 4;
        packet.columns.append(c);
    }
    const int rows = pq.ntuples(res);
    packet.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<Variant> row(n);
        for (int i = 0; i < n; ++i) {
            if (pq.getisnull(res, r, i))
                continue; // a null Variant
            const char* text = pq.getvalue(res, r, i);
            const FieldType type = packet.columns[i].type;
            QVariant value;
            if (isDateTimeType(type)) {
                // A text that is no date throws; runPipeline catches it and turns it into the
                // batch's error once the pipeline is closed.
                const std::optional<TDateTime> day = pgDateTime(text);
                if (!day)
                    throw ConversionError(QStringLiteral("columna '%1': '%2' no es una fecha y "
                                                         "hora válida")
                                              .arg(packet.columns[i].name, QLatin1String(text)));
                value = *day;
            } else if (isIntegerType(type)) {
                // All integer kinds are read at 64 bits, and readValue gets the column's kind
                // along with the number.
                value = qlonglong(std::strtoll(text, nullptr, 10));
            } else if (isFloatType(type)) {
                value = std::strtod(text, nullptr);
            } else if (type == FieldType::Boolean) {
                // PostgreSQL writes booleans as "t" and "f".
                value = text[0] == 't';
            } else {
                value = QString::fromUtf8(text);
            }
            // The same conversion that readRows applies, so the dialect's rules hold whichever way
            // a row arrives.
            row[i] = m_dialect.readValue(value, type);
        }
        packet.rows.append(std::move(row));
    }
    return packet;
}

// Counts as one statement and one round trip, and takes its number in the fault count, although
// the driver makes up the query itself.
QSqlRecord StatementRunner::tableRecord(const QString& table) {
    if (m_counter)
        ++*m_counter;
    countRoundTrip();
    sending();
    return m_db.record(table);
}

QVector<ColumnInfo> StatementRunner::describe(QSqlQuery& query) const {
    // Null for a query that is not in the store, such as one from runPlain; its columns are then
    // described on each reading.
    std::optional<QVector<ColumnInfo>>* kept = preparedStatements().columnsOf(m_db, query);
    if (kept && kept->has_value())
        return **kept;
    const QSqlRecord rec = query.record();
    QVector<ColumnInfo> columns;
    const SqlColumnTypes source = m_dialect.traits().columnTypes;
    sqlite3_stmt* stmt = nullptr;
    if (source == SqlColumnTypes::DeclaredText) {
        // The declared type text is not part of Qt's record, so it is asked of SQLite by the
        // statement handle. With any other handle type `stmt` stays null and every column comes
        // out Unknown.
        const QVariant handle = query.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        switch (source) {
        case SqlColumnTypes::DeclaredText:
            columns.append(fromSqliteDecl(rec.fieldName(i),
                                          stmt ? sqlite3_column_decltype(stmt, i) : nullptr));
            break;
        case SqlColumnTypes::ServerTypeNumbers:
            columns.append(fromServerType(rec.field(i), m_dialect));
            break;
        case SqlColumnTypes::QtTypes:
            columns.append(fromMetaType(rec.field(i)));
            break;
        }
    }
    // Columns are kept as first described, including Unknown ones; kinds inferred from rows do not
    // get in here.
    if (kept)
        *kept = columns;
    return columns;
}

void StatementRunner::readInto(QSqlQuery& query, RowReceiver& receiver) const {
    // A statement without rows still reports to the receiver, with an empty list of columns.
    if (!query.isSelect()) {
        receiver.columns({});
        return;
    }
    const QVector<ColumnInfo> columns = describe(query);
    // A single Unknown column is enough to read everything into memory, since its kind depends on
    // all the values and the receiver must know the columns before the first row.
    for (const ColumnInfo& c : columns)
        if (c.type == FieldType::Unknown) {
            receiver.take(readAll(query));
            return;
        }
    receiver.columns(columns);
    readRows(query, columns, [&](QVector<Variant>&& row) { receiver.row(std::move(row)); });
}

// Hands each row over as it is read, so memory use is up to `take`. The query must be freshly
// executed and is finished at the end; an exception leaves it unfinished.
void StatementRunner::readRows(QSqlQuery& query, const QVector<ColumnInfo>& columns,
                               const std::function<void(QVector<Variant>&&)>& take) const {
    const int n = static_cast<int>(columns.size());
    while (query.next()) {
        QVector<Variant> row(n);
        for (int i = 0; i < n; ++i) {
            try {
                row[i] = m_dialect.readValue(query.value(i), columns[i].type);
            } catch (Exception& e) {
                // Adds the column's name and throws the same exception on, so its own type reaches
                // the caller.
                e.addContext(QStringLiteral("columna '%1': ").arg(columns[i].name));
                throw;
            }
        }
        take(std::move(row));
    }
    // Read to its end: the statement is reset and may be run again at once.
    query.finish();
}

DataPacket StatementRunner::readAll(QSqlQuery& query) const {
    DataPacket packet;
    // An INSERT or the like gives a packet with neither columns nor rows.
    if (!query.isSelect())
        return packet;
    packet.columns = describe(query);
    readRows(query, packet.columns,
             [&](QVector<Variant>&& row) { packet.rows.append(std::move(row)); });
    const bool textDates = m_dialect.traits().dateTimesAsText;
    for (int i = 0; i < int(packet.columns.size()); ++i) {
        if (packet.columns[i].type != FieldType::Unknown)
            continue;
        // Changes the packet's own copy of the columns. The stored description stays Unknown, so
        // the next run of the statement types the column from its own rows.
        packet.columns[i].type = inferType(packet, i, textDates);
        if (packet.columns[i].type != FieldType::DateTime)
            continue;
        // The inferred kind says date-time while the values are still text, so they are converted
        // to match; empty and null ones stay as they are.
        for (auto& row : packet.rows)
            if (!row[i].isEmptyOrNull())
                row[i] = Variant::fromDate(fromSqliteText(row[i].toString()));
    }
    return packet;
}

} // namespace varnel
