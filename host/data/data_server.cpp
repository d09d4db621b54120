/*
 * Runs provider queries, row writes, ad hoc SQL and batches over one named Qt SQL connection,
 * which login opens and logout closes. Methods that send such statements take a fresh
 * StatementRunner from runner(), set up from the current work and item state and given the
 * addresses of both counters. A unit of work goes from beginWork to endWork; in between, an item
 * ends with itemDone, or is tried at once with beginItem and finishItem, falling back on retryItem
 * and itemDone. UnitOfWork ties the outer pair to a scope. Process locks are kept apart from this
 * and last until endProcess or logout.
 */
#include "data_server.h"

#include "database.h"
#include "row_writer.h"
#include "sql_connection.h"
#include "sql_statement.h"
#include "statement_faults.h"
#include "statement_runner.h"

#include "host/runtime/exception.h"
#include "host/runtime/system_error.h"
#include "host/runtime/text.h"

#include <QAtomicInteger>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

// Qt keeps its connections in one registry for the whole process, keyed by name, so the counter is
// atomic and shared by every server; the first name is "varnel.DataServer.1".
QString newConnectionName() {
    static QAtomicInteger<quint64> next;
    return QStringLiteral("varnel.DataServer.%1").arg(++next);
}

// The server's methods answer in the error text what they cannot do.
template <typename Body> int guarded(QString& errorText, Body body) {
    // The text is cleared only once the body has finished, so 0 comes with an empty text and 1
    // with the message of what was thrown.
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

// A process lock's name: the program, upper-cased, and the company.
struct LockKey {
    QString program;
    int16_t company;
    bool operator<(const LockKey& o) const {
        return program != o.program ? program < o.program : company < o.company;
    }
};

// Trimming and upper-casing make " abc" and "ABC" one lock. programKey() normalizes in the same
// way; the two must stay alike, or the map and the lock actually taken would disagree.
LockKey lockKey(const QString& program, int16_t company) {
    return {program.trimmed().toUpper(), company};
}

} // namespace

// The process locks held: a lock file's descriptor, or -1 for a session lock.
struct DataServer::ProcessLocks {
    // The map owns its descriptors: whoever erases an entry of 0 or more must also close it, or
    // the file lock stays held.
    std::map<LockKey, int> held;
};

DataServer::DataServer(ProviderRegistry* providers)
    : m_providers(providers ? providers : &ProviderRegistry::instance())
    , m_processLocks(std::make_unique<ProcessLocks>()) {}

// Defined here because the unique_ptr needs ProcessLocks to be a complete type when it is
// destroyed.
DataServer::~DataServer() {
    logout();
}

const SqlDialect& DataServer::dialect() const {
    return SqlDialect::forDriver(m_settings.driver);
}

void DataServer::login(const ConnectionSettings& settings) {
    // The old session's locks and work have to end on their own connection, before its name is
    // replaced.
    logout();
    const QString name = newConnectionName();
    // Settings and name are stored only after this succeeds; if it throws, the name is still empty
    // and loggedIn() answers false.
    openSqlConnection(settings, name);
    m_settings = settings;
    m_connectionName = name;
    m_statementCount = 0;
}

void DataServer::logout() {
    if (m_connectionName.isEmpty())
        return;
    // endProcess() erases from the map, so the loop takes the first entry afresh each time instead
    // of iterating. Session locks are released by a statement, which is why this comes before the
    // connection is closed.
    while (!m_processLocks->held.empty()) {
        // A copy, since the entry it comes from is erased during the call.
        const LockKey key = m_processLocks->held.begin()->first;
        try {
            endProcess(key.program, key.company);
        } catch (const std::exception&) {
            m_processLocks->held.erase(key); // the session's end lets go of it
        }
    }
    try {
        endWork();
    } catch (const std::exception&) {
        // Closing the session ends its transaction as the database does.
    }
    // The name is cleared last: endProcess() and endWork() above reach the connection through it.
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
    // With false Qt hands the connection back as it is. A closed one is not quietly reopened,
    // which would give a session without the transaction and locks the caller counts on.
    return QSqlDatabase::database(m_connectionName, false);
}

// The flags are fixed when the runner is made, so one kept across beginItem() or retryItem() would
// carry the old item state. Savepoints around each statement are asked for only inside a
// transaction, outside an item tried at once, and where a failed statement aborts the transaction.
StatementRunner DataServer::runner() {
    StatementRunner r(database(), dialect(), &m_statementCount, &m_roundTripCount);
    const bool whole = m_item == Item::AtOnce;
    r.setInTransaction(inTransaction());
    r.setItemUndoneWhole(whole);
    r.setSavepointEach(inTransaction() && !whole && dialect().traits().failureAbortsTransaction);
    return r;
}

void DataServer::beginTransaction() {
    QSqlDatabase db = database();
    ++m_roundTripCount;
    // An empty text means that Qt's own transaction() will do; otherwise the dialect's statement
    // is run in its place. The round trip is counted before the outcome is known, so a failed
    // start counts too.
    const QString& begin = dialect().traits().beginUnitOfWork;
    if (begin.isEmpty()) {
        if (!db.transaction())
            throw DatabaseError(db.lastError().text());
        return;
    }
    QSqlQuery q(db);
    if (!q.exec(begin))
        throw DatabaseError(sqlErrorText(q));
}

void DataServer::beginWork(WorkPolicy policy) {
    if (m_work)
        throw Exception(QStringLiteral("El servidor de datos %1 ya tiene una unidad de trabajo "
                                       "en curso")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    database(); // raises without a session
    if (policy != WorkPolicy::None)
        beginTransaction();
    // Set only after the transaction has begun, so a failed start leaves no work in progress.
    // Policy None is recorded as well: it opens no transaction, but a second beginWork() is still
    // refused.
    m_work = policy;
}

void DataServer::commit() {
    QSqlDatabase db = database();
    ++m_roundTripCount;
    if (!db.commit()) {
        // The text is taken before the rollback, which may replace the connection's last error.
        const QString error = db.lastError().text();
        db.rollback();
        throw DatabaseError(error);
    }
}

// The pattern's %1 becomes the savepoint's name, as "SAVEPOINT %1" would become "SAVEPOINT
// varnel_elemento". An empty pattern sends and counts nothing. finishItem() releases the same
// savepoint by name, so both places must use the same one.
void DataServer::itemSavepoint(const QString& pattern, bool raise) {
    if (pattern.isEmpty())
        return;
    ++m_roundTripCount;
    QSqlQuery q(database());
    if (!q.exec(pattern.arg(QLatin1String("varnel_elemento"))) && raise)
        throw DatabaseError(sqlErrorText(q));
}

void DataServer::itemDone() {
    // Reset before anything can throw, so that the next beginItem() is accepted even when this
    // item's commit fails.
    const Item item = std::exchange(m_item, Item::None);
    switch (workPolicy()) {
    case WorkPolicy::CommitPerItem:
        try {
            commit();
        } catch (...) {
            // The failed commit has been rolled back by now. A new transaction is opened before
            // the error goes on, so that the caller can log it and continue with the next item.
            beginTransaction();
            throw;
        }
        beginTransaction();
        break;
    case WorkPolicy::RollbackAtEnd:
        // Only beginItem() sets a savepoint; an item that went statement by statement from the
        // start has none to release.
        if (item != Item::None)
            itemSavepoint(dialect().traits().releaseSavepoint, true);
        break;
    case WorkPolicy::None:
        break;
    }
}

void DataServer::beginItem() {
    if (!inTransaction() || m_item != Item::None)
        throw Exception(QStringLiteral("El servidor de datos %1 no puede intentar un elemento "
                                       "fuera de una unidad de trabajo o dentro de otro")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    // Under CommitPerItem the item's transaction began when the one before it was done.
    if (workPolicy() == WorkPolicy::RollbackAtEnd)
        itemSavepoint(dialect().traits().savepoint, true);
    // Set after the savepoint exists: if making it throws, no item is open and nothing later tries
    // to release it.
    m_item = Item::AtOnce;
    // finishItem() compares this with the current count to tell whether the item sent anything.
    m_itemStatements = m_statementCount;
    m_tableColumnsBeforeItem = m_tableColumns;
#ifdef VARNEL_STATEMENT_FAULTS
    m_itemMark = StatementFaults::counted();
#endif
}

void DataServer::retryItem() {
    if (m_item == Item::None)
        throw Exception(QStringLiteral("El servidor de datos %1 no tiene un elemento que repetir")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    // From here runner() goes back to guarding single statements, and finishItem() refuses the
    // item, which now has to end with itemDone().
    m_item = Item::Again;
    // Under CommitPerItem the transaction holds only this item, so all of it is rolled back and a
    // new one begun. Under RollbackAtEnd the earlier items share the transaction, so only what
    // followed the savepoint is undone; the savepoint itself stays for itemDone() to release.
    if (workPolicy() == WorkPolicy::CommitPerItem) {
        QSqlDatabase db = database();
        ++m_roundTripCount;
        if (!db.rollback())
            throw DatabaseError(db.lastError().text());
        beginTransaction();
    } else {
        itemSavepoint(dialect().traits().rollbackToSavepoint, true);
    }
    m_tableColumns = m_tableColumnsBeforeItem;
#ifdef VARNEL_STATEMENT_FAULTS
    StatementFaults::recount(m_itemMark);
#endif
}

void DataServer::endWork() {
    if (!m_work)
        return;
    const WorkPolicy policy = *m_work;
    // The state is cleared before anything that can throw, so a failed commit or rollback still
    // leaves inWork() false and a new work can begin.
    m_work.reset();
    m_item = Item::None;
    // A direct connection destroyed during the work has turned its QPointer null and is passed
    // over.
    for (const QPointer<SDatabase>& shared : std::as_const(m_sharedWith))
        if (shared)
            shared->endSharing();
    m_sharedWith.clear();
    if (policy == WorkPolicy::None)
        return;
    QSqlDatabase db = database();
    ++m_roundTripCount;
    // itemDone() has already opened another transaction, so this commit covers what was written
    // after the last finished item, possibly nothing.
    const bool ok = policy == WorkPolicy::CommitPerItem ? db.commit() : db.rollback();
    if (!ok) {
        const QString error = db.lastError().text();
        // A failed commit may leave the transaction open; rolling back keeps it from lingering in
        // the session after the work has ended.
        if (policy == WorkPolicy::CommitPerItem)
            db.rollback();
        throw DatabaseError(error);
    }
}

void DataServer::shareWork(SDatabase& database) {
    if (!m_work)
        throw Exception(QStringLiteral("El servidor de datos %1 no tiene una unidad de trabajo "
                                       "que compartir")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    if (*m_work == WorkPolicy::None)
        return;
    database.shareConnection(m_connectionName, m_settings.driver,
                             dialect().traits().failureAbortsTransaction);
    // Listed only once it has joined, so endWork() calls endSharing() on no connection whose
    // joining threw.
    m_sharedWith.append(&database);
}

namespace {

// The program's part of a session lock's key: a stable number for its upper-cased name.
int32_t programKey(const QString& program) {
    // The hash wraps in unsigned 32-bit arithmetic and uses no seed, so every process gets the
    // same number for a name, as a lock between processes needs. Programs with differing constants
    // or normalization would not exclude each other. The result may be negative.
    uint32_t hash = 2166136261u;
    for (const QChar c : program.trimmed().toUpper())
        hash = (hash ^ c.unicode()) * 16777619u;
    return static_cast<int32_t>(hash);
}

// One byte of the lock file per company and program, so the lock names both.
off_t lockByte(const QString& program, int16_t company) {
    // The company, shifted from -32768..32767 to 0..65535, fills the low 16 bits, and the
    // program's slot of 0..4095 lies above them. Slot 3 with company 5 gives 3 * 65536 + 32773 =
    // 229381. The unsigned cast keeps the slot from being negative. The byte need not exist: a
    // lock may lie past the end of the file, which stays empty.
    return (off_t(uint32_t(programKey(program)) % 4096u) << 16) + (int32_t(company) + 32768);
}

// The lock file of an SQLite database, opened for writing (an open-file-description write lock
// needs it). Whoever may write the database may take the lock: a new file gets the database
// file's mode and group (and, made by the superuser, its owner), as SQLite gives its own
// companion files, instead of the umask's of the first account that ran.
int openLockFile(const QString& database, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL tells a file made here from one already there, since only its maker sets mode and
    // group. O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise
    // keep the lock alive after it is closed here. O_NOFOLLOW refuses a symbolic link as the file.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        struct stat db = {};
        if (::stat(QFile::encodeName(database).constData(), &db) == 0) {
            ::fchmod(fd, db.st_mode & 0666);
            // An owner of -1 leaves the owner as it is; only the superuser can give the file away.
            if (::fchown(fd, ::geteuid() == 0 ? db.st_uid : uid_t(-1), db.st_gid) != 0) {
                // Not one of our groups: the mode still gives the owner's group what it had.
            }
        } else {
            // The database file could not be examined, so the file gets the usual mode of a new
            // one: a umask of 022 gives 0644. The umask can be read only by setting it, hence the
            // second call to put it back.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
        return fd;
    }
    // Another run made the file first, so it is opened as it stands, with its mode and group left
    // alone.
    if (errno == EEXIST)
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
        return fd;
    // Saved at once, because building the message may change errno.
    const int error = errno;
    QString message = QStringLiteral("No se pudo abrir el archivo de bloqueo '%1': %2")
                          .arg(path, systemErrorText(error));
    if (error == EACCES || error == EPERM)
        message += QStringLiteral(". Debe poder escribirlo toda cuenta que escribe la base de "
                                  "datos: déle el grupo y los permisos del archivo '%1'")
                       .arg(database);
    throw Exception(message, ErrorKind::Io);
}

} // namespace

bool DataServer::beginProcess(const QString& program, int16_t company) {
    const LockKey key = lockKey(program, company);
    // Already held by this server. Calls are not counted, so a single endProcess() lets go however
    // often this was asked.
    if (m_processLocks->held.count(key))
        return true;
    const SqlDialect::Traits& traits = dialect().traits();
    if (dialect().storesInFile()) {
        const QString path = m_settings.database + QStringLiteral("-procesos.lock");
        const int fd = openLockFile(m_settings.database, path);
        // Zeroed because an open-file-description lock requires l_pid to be 0.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = lockByte(program, company);
        lock.l_len = 1;
        // Does not wait. The lock belongs to this open of the file, not to the process, so two
        // servers in one process exclude each other too, and closing another descriptor of the
        // file does not drop it.
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int error = errno;
            ::close(fd);
            // These two codes mean that another holder has the byte, which is an ordinary answer
            // and not an error.
            if (error == EAGAIN || error == EACCES)
                return false;
            throw Exception(QStringLiteral("No se pudo bloquear el archivo '%1': %2")
                                .arg(path, systemErrorText(error)),
                            ErrorKind::Io);
        }
        m_processLocks->held[key] = fd;
        return true;
    }
    if (traits.trySessionLock.isEmpty())
        return true;
    QSqlQuery q(database());
    q.prepare(traits.trySessionLock);
    q.addBindValue(programKey(program));
    q.addBindValue(int32_t(company));
    // The statement is expected to answer one row whose first column tells whether the lock was
    // obtained; no row at all counts as a failure.
    if (!q.exec() || !q.next())
        throw DatabaseError(sqlErrorText(q));
    if (!q.value(0).toBool())
        return false;
    m_processLocks->held[key] = -1;
    return true;
}

void DataServer::endProcess(const QString& program, int16_t company) {
    const auto it = m_processLocks->held.find(lockKey(program, company));
    if (it == m_processLocks->held.end())
        return;
    const int fd = it->second;
    // Erased before the release is sent: if that throws, the entry is gone all the same and the
    // loop in logout() moves on.
    m_processLocks->held.erase(it);
    if (fd >= 0) {
        ::close(fd); // lets go of its lock
        return;
    }
    QSqlQuery q(database());
    q.prepare(dialect().traits().releaseSessionLock);
    q.addBindValue(programKey(program));
    q.addBindValue(int32_t(company));
    if (!q.exec())
        throw DatabaseError(sqlErrorText(q));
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
    struct Whole : RowReceiver {
        DataPacket packet;
        void columns(const QVector<ColumnInfo>& c) override { packet.columns = c; }
        void row(QVector<Variant>&& values) override { packet.rows.append(std::move(values)); }
    } whole;
    fetchInto(providerName, commandText, params, whole);
    // The explicit move is needed because a member of a local object is not moved from implicitly
    // on return; without it all rows would be copied.
    return std::move(whole.packet);
}

void DataServer::fetchInto(const QString& providerName, const QString& commandText,
                           const QVector<ParamValue>& params, RowReceiver& receiver) {
    const ProviderDef def = requireProvider(providerName);
    // Text sent to a provider that does not allow it is ignored without an error, and the
    // provider's own statement runs. Blank text also falls back on that statement.
    const QString sql =
        def.allowCommandText && !trim(commandText).isEmpty() ? commandText : def.statement;
    if (trim(sql).isEmpty())
        throw Exception(
            QStringLiteral("El proveedor '%1' no tiene sentencia y no se envió texto de consulta")
                .arg(providerName),
            ErrorKind::InvalidOperation);
    StatementRunner runner = this->runner();
    // Names match without regard to case and the first match wins. A parameter that was not sent
    // raises an error instead of being bound as null.
    QSqlQuery query = runner.run(sql, [&](const QString& name) -> std::pair<Variant, FieldType> {
        for (const ParamValue& p : params)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return {p.value, p.type};
        throw Exception(QStringLiteral("No se envió el parámetro '%1' del proveedor '%2'")
                            .arg(name, providerName),
                        ErrorKind::NotFound);
    });
    runner.readInto(query, receiver);
}

DataPacket DataServer::applyUpdate(const QString& providerName, const RowUpdate& update) {
    const ProviderDef def = requireProvider(providerName);
    if (def.mainTable.isEmpty())
        throw Exception(
            QStringLiteral("El proveedor '%1' es de solo lectura: no tiene tabla principal")
                .arg(providerName),
            ErrorKind::InvalidOperation);
    StatementRunner runner = this->runner();
    // The column list is read through the same runner, so its query is counted and guarded like
    // the write that follows.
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
        // One value is expected per distinct name, however often it occurs: "UPDATE t SET a = :x,
        // b = :y WHERE c = :x" takes three elements, the text and two values, and both :x get the
        // same one.
        const QStringList names = sqlParamNames(sql);
        const int given = data.size() - 1;
        if (given != names.size())
            throw Exception(QStringLiteral("EjecutarSql: la sentencia tiene %1 parámetros "
                                           "distintos y se recibieron %2 valores")
                                .arg(names.size())
                                .arg(given));
        StatementRunner runner = this->runner();
        QSqlQuery query =
            runner.run(sql, [&](const QString& name) -> std::pair<Variant, FieldType> {
                for (int i = 0; i < names.size(); ++i)
                    if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                        return {data[i + 1], FieldType::Unknown};
                return {Variant::null(), FieldType::Unknown};
            });
        // Set only on success. Qt gives -1 when the number of rows cannot be determined.
        ownerData = Variant(static_cast<int32_t>(query.numRowsAffected()));
    });
}

namespace {

// The statement with its named markers as "?" and their values bound in that order.
StatementRunner::BoundStatement bindInBatch(const BatchStatement& statement,
                                            const SqlDialect& dialect) {
    // The same few texts come again and again; their markers are found once.
    thread_local QHash<QString, std::pair<PositionalStatement, QStringList>> texts;
    auto it = texts.constFind(statement.sql);
    if (it == texts.constEnd()) {
        // The cache is emptied whole at 512 texts, which bounds its memory when a caller builds
        // ever new statements. Being thread_local, it needs no lock.
        if (texts.size() >= 512)
            texts.clear();
        it = texts.insert(statement.sql,
                          {toPositional(statement.sql), sqlParamNames(statement.sql)});
    }
    const auto& [positional, names] = *it;
    if (statement.values.size() != names.size())
        throw Exception(QStringLiteral("La sentencia tiene %1 parámetros distintos y se "
                                       "recibieron %2 valores")
                            .arg(names.size())
                            .arg(statement.values.size()));
    StatementRunner::BoundStatement b{positional.sql, {}};
    b.values.reserve(positional.occurrences.size());
    // Values come one per distinct name, while each "?" needs its own: ":a, :b, :a" with values 1
    // and 2 binds 1, 2, 1. The search has no end test because both lists come from the same text,
    // so every occurrence is expected in names.
    for (const QString& name : positional.occurrences) {
        qsizetype i = 0;
        while (names[i].compare(name, Qt::CaseInsensitive) != 0)
            ++i;
        b.values.append(dialect.bindValue(statement.values[i]));
    }
    return b;
}

} // namespace

QVector<BatchResult> DataServer::runBatch(const QVector<BatchStatement>& statements) {
    StatementRunner runner = this->runner();
    QVector<StatementRunner::BoundStatement> bound;
    bound.reserve(statements.size());
    // All statements are bound before the first is sent, so a wrong number of values throws with
    // nothing of the batch executed.
    for (const BatchStatement& statement : statements)
        bound.append(bindInBatch(statement, runner.dialect()));
    return runner.runBatch(bound);
}

void DataServer::readBatchInto(const BatchStatement& statement, RowReceiver& receiver) {
    StatementRunner runner = this->runner();
    runner.readBatchInto(bindInBatch(statement, runner.dialect()), receiver);
}

void DataServer::finishItem(const QVector<BatchStatement>& statements) {
    if (m_item != Item::AtOnce)
        throw Exception(QStringLiteral("El servidor de datos %1 no tiene un elemento intentado "
                                       "que terminar")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    // An item that sent nothing has nothing to commit: the transaction goes on to the next.
    if (statements.isEmpty() && m_statementCount == m_itemStatements &&
        workPolicy() == WorkPolicy::CommitPerItem) {
        // Only for CommitPerItem: under RollbackAtEnd the savepoint made by beginItem() still has
        // to be released.
        m_item = Item::None;
        return;
    }
    QVector<BatchStatement> batch = statements;
    const SqlDialect::Traits& traits = dialect().traits();
    const bool together = traits.pipelinesStatements;
    // The transaction's own statements are round trips, not statements of the run.
    if (workPolicy() == WorkPolicy::RollbackAtEnd) {
        // The release travels as the batch's last statement, after the item's own, and is then
        // taken off the statement count again.
        batch.append({traits.releaseSavepoint.arg(QLatin1String("varnel_elemento")), {}});
        runBatch(batch);
        m_statementCount -= 1;
    } else if (together) {
        // The commit and the next transaction's start go in the same batch. Three last statements
        // are sent as five, and the two extra are taken off the count below.
        batch.append({QStringLiteral("COMMIT"), {}});
        batch.append(
            {traits.beginUnitOfWork.isEmpty() ? QStringLiteral("BEGIN") : traits.beginUnitOfWork,
             {}});
        runBatch(batch);
        m_statementCount -= 2;
    } else {
        runBatch(batch);
        commit();
        beginTransaction();
    }
    // Reached only when everything succeeded. After a throw the item is still marked as tried at
    // once, which is what lets retryItem() undo it.
    m_item = Item::None;
}

void DataServer::standIn(uint64_t n) {
#ifdef VARNEL_STATEMENT_FAULTS
    StatementFaults::standIn(n);
#else
    (void)n;
#endif
}

uint64_t DataServer::statementsOfRowWrite(const QString& providerName, RowUpdate::Kind kind,
                                          bool triggersWrite) {
    const ProviderDef def = requireProvider(providerName);
    StatementRunner runner = this->runner();
    // Called for its effect: columns not yet known are read and counted now, as the real write
    // would do, and are not part of the number returned.
    m_tableColumns.of(runner, def.mainTable);
    const SqlDialect& d = dialect();
    // Without RETURNING, a row of a provider with key fields is read again whatever the kind of
    // write. With it, only an insert whose triggers write on a file database is, giving 2; an
    // update there gives 1.
    const bool readAgain = !d.supportsReturning() ? !def.keyFields.isEmpty()
                                                  : kind == RowUpdate::Kind::Insert &&
                                                        triggersWrite && d.storesInFile();
    return 1 + (readAgain ? 1 : 0);
}

int DataServer::DiviPol(Variant& codes, Variant& names, QString& errorText) {
    return guarded(errorText, [&] {
        if (!codes.isArray() || codes.size() < 1 || codes.size() > 4)
            throw Exception(QStringLiteral("DiviPol: se esperaban de 1 a 4 códigos (país, "
                                           "departamento, municipio, localidad)"));
        QVector<Variant> code;
        // An empty or null code becomes 0, so the level test below handles both alike.
        for (int i = 0; i < codes.size(); ++i)
            code.append(codes[i].isEmptyOrNull() ? Variant(int32_t{0}) : codes[i]);

        // Indexed by level, as paramNames is: the statement of level n uses the first n + 1
        // parameters. The order of both arrays must match that of the codes.
        static const char* const statements[] = {
            "SELECT nom_pais FROM gn_paise WHERE cod_pais = :p",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = 0",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
            "AND cod_loca = 0",
            "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
            "AND cod_loca = :l",
        };
        static const char* const paramNames[] = {"p", "d", "m", "l"};
        StatementRunner runner = this->runner();
        std::vector<Variant> answer;
        // Each code yields exactly one name, so positions agree. Codes 1, 2, 0, 0 give the
        // country's name, the department's name, "NO EXISTE" and an empty text.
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
            // A missing row and a blank name are answered alike. The row test must come first,
            // since first() on an empty list is not allowed.
            if (packet.rows.isEmpty() || packet.rows.first().first().isEmptyOrNull())
                answer.emplace_back(QStringLiteral("NO EXISTE"));
            else
                answer.emplace_back(trimRight(packet.rows.first().first().toString()));
        }
        names = Variant(std::move(answer));
    });
}

UnitOfWork::UnitOfWork(DataServer* server, WorkPolicy policy,
                       std::initializer_list<SDatabase*> shared)
    : m_server(server) {
    if (!m_server) {
        if (policy != WorkPolicy::None)
            throw Exception(QStringLiteral("Esta unidad de trabajo necesita el servidor de datos "
                                           "en proceso"),
                            ErrorKind::InvalidOperation);
        return;
    }
    m_server->beginWork(policy);
    try {
        for (SDatabase* database : shared)
            if (database)
                m_server->shareWork(*database);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the work begun above has to be
        // ended here.
        finishQuietly();
        throw;
    }
}

UnitOfWork::~UnitOfWork() {
    finishQuietly();
}

void UnitOfWork::finishQuietly() noexcept {
    try {
        finish();
    } catch (...) {
        // Already leaving on another error, which is the one to report.
    }
}

void UnitOfWork::itemDone() {
    if (m_server)
        m_server->itemDone();
}

void UnitOfWork::finish() {
    // The pointer is cleared before the work ends, so a second finish(), or the destructor after a
    // finish() that threw, does nothing.
    DataServer* server = std::exchange(m_server, nullptr);
    if (server)
        server->endWork();
}

} // namespace varnel
