/*
 * Hands out the next number for a table and company, using a counter row in GN_CORMT and the
 * highest number found in the table itself. GenerarRMT checks its three inputs, opens a locked
 * transaction, reads both values, stores the larger plus one and commits. The helpers share one
 * query object, so each closes it before setting its own statement. A library connection must be
 * set beforehand, and a failure inside the transaction undoes the counter's change.
 */
#include "gnlibre/keysequence.h"

#include "host/data/database.h"
#include "host/data/query.h"
#include "host/data/sql_statement.h"
#include "host/runtime/exception.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace varnel {

namespace {

const QString kCounterTable = QStringLiteral("GN_CORMT");

const QString kSelectCounter =
    QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER "
                   "(NOM_TABL) = UPPER (:P_NOM_TABL)) ");
// The same condition as in the select above, so the row that was read is the one updated, whatever
// the case of its stored name.
const QString kUpdateCounter =
    QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) "
                   "AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
// Without a column list the values depend on the table's column order: company, table name,
// counter.
const QString kInsertCounter = QStringLiteral(
    " INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ");

QString checkedName(const Variant& value, const char* what) {
    const QString name = value.toString();
    // Table and column names cannot be bound as parameters and are joined into the statement text
    // by tableMaximum, so they must be plain identifiers.
    if (!isSqlIdentifier(name))
        throw Exception(QStringLiteral("GenerarRMT: el nombre de %1 '%2' no es un identificador "
                                       "válido")
                            .arg(QLatin1String(what), name));
    return name;
}

struct Request {
    int16_t company;
    QString table;
    QString column;
};

Request readRequest(const std::vector<Variant>& data) {
    if (data.size() != 3)
        throw Exception(QStringLiteral("GenerarRMT espera tres datos (empresa, tabla y columna) "
                                       "y recibió %1")
                            .arg(data.size()));
    // Only the low 16 bits of the company count, read as a signed number.
    const auto company = static_cast<int16_t>(data[0].toInt());
    return {company, checkedName(data[1], "tabla"), checkedName(data[2], "columna")};
}

// The counter row of the request, when there is one: whether it exists and its value (null as
// nullopt).
struct Counter {
    // Kept apart from value so that a row holding null leads to an update and a missing row to an
    // insert.
    bool exists = false;
    std::optional<int32_t> value;
};

Counter readCounter(SQuery& q, const Request& r) {
    q.close();
    q.setSqlText(kSelectCounter);
    q.paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(r.company);
    q.paramByName(QStringLiteral("P_NOM_TABL")).setAsString(r.table);
    q.open();
    Counter c;
    if (!q.isEmpty()) {
        c.exists = true;
        const Field& f = q.fieldByName(QStringLiteral("RMT_MAXI"));
        if (!f.isNull())
            c.value = f.asInteger();
    }
    q.close();
    return c;
}

int32_t tableMaximum(SQuery& q, const Request& r) {
    q.close();
    q.setSqlText(QStringLiteral(" SELECT MAX (") + r.column + QStringLiteral(") AS SECUENCIAL ") +
                 QStringLiteral(" FROM ") + r.table +
                 QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) "));
    q.paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(r.company);
    q.open();
    const Field& f = q.fieldByName(QStringLiteral("SECUENCIAL"));
    // MAX without grouping returns one row even when nothing matches, and its value is then null.
    // Taken as 0, it makes the first number of a company 1.
    const int32_t m = f.isNull() ? 0 : f.asInteger();
    q.close();
    return m;
}

// The update and the insert use the same three parameter names, so one function can bind either.
void writeCounter(SQuery& q, const QString& sql, const Request& r, int32_t number) {
    q.close();
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(r.company);
    q.paramByName(QStringLiteral("P_NOM_TABL")).setAsString(r.table);
    q.paramByName(QStringLiteral("P_RMT_MAXI")).setAsInteger(number);
    q.execSQL();
}

} // namespace

int32_t GnKeySequence::GenerarRMT(const std::vector<Variant>& pDataIn) {
    const Request request = readRequest(pDataIn);
    if (!m_libraryConnection)
        throw Exception(QStringLiteral("GenerarRMT: no hay conexión de la librería"),
                        ErrorKind::InvalidOperation);
    SDatabase& db = *m_libraryConnection;

    // The dialect supplies the statements that start the transaction and lock the counter table.
    // The lock must come before both reads, or two callers could compute the same number.
    const QStringList begin = db.dialect().beginLockedWrite(kCounterTable);
    bool inTransaction = false;
    try {
        for (const QString& statement : begin) {
            db.execute(statement);
            // Set once the first statement has succeeded: if that one fails there is nothing to
            // roll back, while a failure in a later one still needs it.
            inTransaction = true;
        }
        // Declared inside the try block, so the query is destroyed before the handler sends
        // ROLLBACK.
        SQuery q;
        q.setDatabase(&db);
        const Counter counter = readCounter(q, request);
        const int32_t highest = tableMaximum(q, request);
        // A counter row left null is brought up to date in place: a second row for it would
        // break the key of GN_CORMT on this and every later call.
        const int32_t last = counter.value ? std::max(*counter.value, highest) : highest;
        // Tested before the addition, because adding one to the largest 32-bit value would
        // overflow. The throw passes through the handler below, which ends the transaction.
        if (last == INT32_MAX)
            throw Exception(QStringLiteral("GenerarRMT: se agotaron los números de %1 para la "
                                           "empresa %2")
                                .arg(request.table)
                                .arg(request.company));
        const int32_t number = last + 1;
        writeCounter(q, counter.exists ? kUpdateCounter : kInsertCounter, request, number);
        db.execute(QStringLiteral("COMMIT"));
        return number;
    } catch (...) {
        if (inTransaction) {
            try {
                db.execute(QStringLiteral("ROLLBACK"));
            } catch (const Exception&) {
                // The statement's own error is the one the caller must see.
            }
        }
        // Rethrows the first error, since the inner handler has finished by then.
        throw;
    }
}

} // namespace varnel
