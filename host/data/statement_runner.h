#pragma once

#include "data_export.h"
#include "data_packet.h"
#include "field_type.h"
#include "sql_dialect.h"

#include "host/runtime/variant.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

struct pg_result; // libpq's PGresult

namespace varnel {

// Runs statements of this layer on one Qt connection: colon parameters bound per occurrence,
// every statement counted, failures raised as DatabaseError with the database's text. A
// statement text is prepared once per connection and run again with new values (a query that
// returns rows is valid until the same text runs again on that connection). With the variable
// VARNEL_STATEMENT_TRACE naming a file, each text prepared is appended to it, one a line.
class VARNEL_DATA_EXPORT StatementRunner {
public:
    // A parameter's value and declared type, by name; throws when the name is unknown.
    using ValueOf = std::function<std::pair<Variant, FieldType>(const QString& name)>;

    // `roundTrips`, when given, also counts what the runner's savepoints send.
    StatementRunner(QSqlDatabase db, const SqlDialect& dialect, uint64_t* counter,
                    uint64_t* roundTrips = nullptr);

    // Prepares and runs; the query is positioned before its first row.
    QSqlQuery run(const QString& sql, const ValueOf& valueOf);
    // Runs a statement whose "?" markers take these already bound values.
    QSqlQuery runBound(const QString& sql, const QVector<QVariant>& values);
    // Runs text without parameters.
    QSqlQuery runPlain(const QString& sql);

    // A statement of a batch with its "?" markers' values bound.
    struct BoundStatement {
        QString sql;
        QVector<QVariant> values;
    };
    // Runs the statements in order, without a savepoint each: the caller's item is undone
    // whole on a failure. Where the dialect pipelines statements they go together, one round
    // trip; elsewhere one after the other. The first failure throws DatabaseError, the rest
    // not run. Each statement is counted; the fault hook numbers them apart (failInBatchAt).
    QVector<BatchResult> runBatch(const QVector<BoundStatement>& statements);
    // One query counted and numbered as a batch of its own, its rows handed to `receiver` as
    // they are read rather than kept: for a long result read once.
    void readBatchInto(const BoundStatement& statement, RowReceiver& receiver);

    // A table's columns as the driver reads them from the catalogue; counted as a statement.
    QSqlRecord tableRecord(const QString& table);

    // All rows of a query that returns rows (none for one that does not).
    DataPacket readAll(QSqlQuery& query) const;
    // The same handed to `receiver` row by row as they are read; where a column's type is
    // learned only from its values, after all are read.
    void readInto(QSqlQuery& query, RowReceiver& receiver) const;

    const SqlDialect& dialect() const { return m_dialect; }
    QSqlDatabase database() const { return m_db; }

    // The connection is inside a transaction that someone else ends: a step of several
    // statements nests a savepoint instead of a transaction of its own.
    void setInTransaction(bool on) { m_inTransaction = on; }
    bool inTransaction() const { return m_inTransaction; }
    // Each statement runs inside a savepoint of its own, so that inside a transaction a failed
    // statement undoes only itself where the database would otherwise abort the transaction.
    void setSavepointEach(bool on) { m_savepointEach = on; }
    // A failure undoes the caller's whole item (its transaction or savepoint), so a step of
    // several statements needs no savepoint of its own either.
    void setItemUndoneWhole(bool on) { m_itemUndoneWhole = on; }
    bool itemUndoneWhole() const { return m_itemUndoneWhole; }

    // Taken when made (if active), kept by release(); left unreleased, the destructor rolls back
    // to it. Its own statements are not counted. Throws DatabaseError when it cannot be taken.
    class Savepoint {
    public:
        Savepoint(const StatementRunner& runner, bool active, const char* name);
        ~Savepoint();
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;
        void release();

    private:
        void send(const QString& pattern, bool raise) const;

        const StatementRunner& m_runner;
        bool m_active;
        const char* m_name;
    };

private:
    // The text prepared on this connection, from the statements kept since the last time.
    QSqlQuery prepared(const QString& sql, bool forwardOnly);
    QVector<BatchResult> runPipeline(const QVector<BoundStatement>& statements);
    QSqlQuery runInBatch(const BoundStatement& statement);
    // The rows of a pipelined query's result, converted as the driver's would be.
    DataPacket readPipelined(pg_result* res) const;
    QVector<ColumnInfo> describe(QSqlQuery& query) const;
    void readRows(QSqlQuery& query, const QVector<ColumnInfo>& columns,
                  const std::function<void(QVector<Variant>&&)>& take) const;

    void countRoundTrip() const {
        if (m_roundTrips)
            ++*m_roundTrips;
    }

    QSqlDatabase m_db;
    const SqlDialect& m_dialect;
    uint64_t* m_counter;
    uint64_t* m_roundTrips;
    bool m_savepointEach = false;
    bool m_inTransaction = false;
    bool m_itemUndoneWhole = false;
};

// Drops the prepared statements kept for a connection; before it is closed.
VARNEL_DATA_EXPORT void forgetPreparedStatements(const QString& connectionName);

// The message of a failed statement: the database's own text.
VARNEL_DATA_EXPORT QString sqlErrorText(const QSqlQuery& query);

} // namespace varnel
