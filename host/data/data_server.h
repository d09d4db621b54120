#pragma once

#include "app_server.h"
#include "data_export.h"
#include "provider_registry.h"
#include "row_writer.h"
#include "sql_dialect.h"
#include "statement_runner.h"

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace varnel {

class SDatabase;

// How the statements of a unit of work are grouped into transactions.
enum class WorkPolicy {
    None,          // each statement commits by itself, as outside a unit of work
    CommitPerItem, // one transaction per item (a teacher), committed when the item is done
    RollbackAtEnd, // one transaction over the whole work, rolled back at its end (a preview)
};

// The in-process remote data module "VNmDphdn.VNmDphdnDmr": one database connection per login,
// the providers of a ProviderRegistry, EjecutarSql and DiviPol. Every statement sent to the
// database is counted. Outside a unit of work nothing runs in a transaction.
//
// A unit of work groups what the server and the direct connections it shares it with send
// into transactions after its policy. Inside one, a failed statement undoes only itself (a
// savepoint around each statement where the database would otherwise abort the transaction),
// so a run that logs an error and goes on keeps what it wrote before.
class VARNEL_DATA_EXPORT DataServer : public AppServer {
public:
    // The server's name and class identifier, as the host's connections and the module's
    // exports name it.
    static constexpr const char* kClassName = "VNmDphdn.VNmDphdnDmr";
    static constexpr const char* kClassId = "{8669554C-17AD-4531-9E4C-0B6D338FAFF7}";

    // Uses the process-wide provider registry unless given another (tests).
    explicit DataServer(ProviderRegistry* providers = nullptr);
    ~DataServer() override;

    QString className() const override { return QString::fromLatin1(kClassName); }
    void login(const ConnectionSettings& settings) override;
    void logout() override;
    bool loggedIn() const override;

    DataPacket fetch(const QString& providerName, const QString& commandText,
                     const QVector<ParamValue>& params) override;
    void fetchInto(const QString& providerName, const QString& commandText,
                   const QVector<ParamValue>& params, RowReceiver& receiver) override;
    DataPacket applyUpdate(const QString& providerName, const RowUpdate& update) override;
    int EjecutarSql(Variant& data, Variant& ownerData, QString& errorText) override;
    QVector<BatchResult> runBatch(const QVector<BatchStatement>& statements) override;
    // A query of a batch of its own whose rows go to `receiver` as they are read.
    void readBatchInto(const BatchStatement& statement, RowReceiver& receiver);
    int DiviPol(Variant& codes, Variant& names, QString& errorText) override;

    uint64_t statementCount() const override { return m_statementCount; }
    uint64_t roundTripCount() const override { return m_roundTripCount; }
    void resetStatementCount() override { m_statementCount = m_roundTripCount = 0; }

    // Starts a unit of work. Throws InvalidOperation without a session or when one is in
    // progress, DatabaseError when the transaction cannot start.
    void beginWork(WorkPolicy policy);
    // Ends an item: CommitPerItem commits what it wrote and starts the next transaction.
    // Throws DatabaseError when the commit fails (the item's writes are then lost).
    void itemDone();
    // An item tried at once: its statements go without a savepoint each, since a failure undoes
    // the whole item (retryItem). CommitPerItem first commits what came before it; inside a
    // RollbackAtEnd work the item is a savepoint. Only inside a unit of work with
    // transactions (canRetryItems); the item ends with itemDone or retryItem. Throws
    // InvalidOperation otherwise, DatabaseError from the database.
    bool canRetryItems() const { return inTransaction() && m_itemsAtOnce; }
    // Off, canRetryItems() answers false and every item goes statement by statement, as a
    // test compares the two.
    void setItemsAtOnce(bool on) { m_itemsAtOnce = on; }
    void beginItem();
    // Undoes what the item wrote since beginItem, and has the rest of it (the item done again)
    // run statement by statement as outside an item: a failed statement undoes only itself. In
    // builds with the statement-fault hook the statements are numbered again from the item's
    // start, so that a fault meant for one of them comes again where it came first.
    void retryItem();
    // Ends an item tried at once with its last statements: they, the commit and the next
    // transaction's beginning go together (one round trip where the database pipelines);
    // inside a RollbackAtEnd work the item's savepoint is released instead. On a failure it
    // throws DatabaseError and the item is to be retried.
    void finishItem(const QVector<BatchStatement>& statements);
    // For the fault hook's numbering: `n` statements that something stood in for, as if they
    // had been sent; a fault meant for one of them throws DatabaseError. Nothing in other
    // builds.
    void standIn(uint64_t n);
    // The statements a posted row of the provider sends (its table's columns read first, once
    // per session, as the post would), for standIn: an insert whose triggers change other rows
    // is read again on SQLite.
    uint64_t statementsOfRowWrite(const QString& providerName, RowUpdate::Kind kind,
                                  bool triggersWrite);
    // Ends the work: commits (CommitPerItem) or rolls back (RollbackAtEnd) and gives the shared
    // direct connections their own sessions back. Nothing when no work is in progress. Throws
    // DatabaseError when the commit or rollback fails; the work has ended all the same.
    void endWork();
    bool inWork() const { return m_work.has_value(); }
    WorkPolicy workPolicy() const { return m_work.value_or(WorkPolicy::None); }
    // The direct connection joins the work's session until it ends (with policy None: nothing).
    // Throws InvalidOperation outside a unit of work; what its after-connect handler throws.
    void shareWork(SDatabase& database);

    const SqlDialect& dialect() const;
    const QString& driverName() const { return m_settings.driver; }

    // Marks a run of `program` for `company` as in progress, for every session on the database,
    // until endProcess() or logout: PostgreSQL holds a session advisory lock, SQLite an
    // open-file-description lock on a byte of the file "<database>-procesos.lock" beside it
    // (both let go by the system when the process dies). Answers false when another session
    // holds it; true without taking anything on the other databases. Throws DatabaseError or
    // Exception(Io) when the lock cannot be asked for.
    bool beginProcess(const QString& program, int16_t company);
    void endProcess(const QString& program, int16_t company);

private:
    ProviderDef requireProvider(const QString& name) const;
    QSqlDatabase database() const;
    StatementRunner runner();
    bool inTransaction() const { return m_work && *m_work != WorkPolicy::None; }
    void beginTransaction();
    void commit(); // counted; the transaction is rolled back and DatabaseError thrown on failure
    void itemSavepoint(const QString& pattern, bool raise);

    ProviderRegistry* m_providers;
    ConnectionSettings m_settings;
    QString m_connectionName;
    uint64_t m_statementCount = 0;
    uint64_t m_roundTripCount = 0;
    enum class Item { None, AtOnce, Again };
    Item m_item = Item::None;
    bool m_itemsAtOnce = true;
    uint64_t m_itemMark = 0;       // statements before the item, for the fault hook
    uint64_t m_itemStatements = 0; // statements sent before the item
    TableColumns m_tableColumns;
    // As they were when the item began: done again, it reads what it read the first time.
    TableColumns m_tableColumnsBeforeItem;
    std::optional<WorkPolicy> m_work;
    QList<QPointer<SDatabase>> m_sharedWith;
    struct ProcessLocks;
    std::unique_ptr<ProcessLocks> m_processLocks;
};

// A unit of work for a scope: begun by the constructor, ended by finish(), or by the destructor
// when an error leaves the scope first (then without throwing). Policy None on a null server
// groups nothing; another policy without a server throws InvalidOperation.
class VARNEL_DATA_EXPORT UnitOfWork {
public:
    UnitOfWork(DataServer* server, WorkPolicy policy,
               std::initializer_list<SDatabase*> shared = {});
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    void itemDone();
    void finish();

private:
    void finishQuietly() noexcept;

    DataServer* m_server;
};

} // namespace varnel
