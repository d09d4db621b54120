#pragma once

#include "connection_settings.h"
#include "data_export.h"
#include "data_packet.h"

#include "host/runtime/exception.h"
#include "host/runtime/variant.h"

#include <QString>
#include <QVector>

#include <cstdint>

namespace varnel {

// The remote data module as its clients see it. Only names, types and variant values cross
// this interface, so an in-process server and a network transport can stand behind it alike.
class VARNEL_DATA_EXPORT AppServer {
public:
    virtual ~AppServer() = default;

    // The server's class name, e.g. "VNmDphdn.VNmDphdnDmr".
    virtual QString className() const = 0;

    // Opens the server's one database connection for this login. Throws DatabaseError with the
    // driver's text (never the password).
    virtual void login(const ConnectionSettings& settings) = 0;
    virtual void logout() = 0;
    virtual bool loggedIn() const = 0;

    // Runs the provider's statement (or the client's command text, where the provider takes
    // it) with the parameters bound by name. Throws Exception(NotFound) for an unknown
    // provider or a parameter the statement needs and the client did not send;
    // DatabaseError for the database's refusal.
    virtual DataPacket fetch(const QString& providerName, const QString& commandText,
                             const QVector<ParamValue>& params) = 0;
    // The same rows handed to `receiver` as they are read (by default from fetch()).
    virtual void fetchInto(const QString& providerName, const QString& commandText,
                           const QVector<ParamValue>& params, RowReceiver& receiver) {
        receiver.take(fetch(providerName, commandText, params));
    }

    // Stores a posted row in the provider's main table at once and answers the stored row
    // (one row; empty after a deletion). Throws InvalidOperation for a provider without main
    // table, DatabaseError for the database's refusal.
    virtual DataPacket applyUpdate(const QString& providerName, const RowUpdate& update) = 0;

    // data: [statement text, one value per distinct parameter in order of first occurrence].
    // Runs alone, outside any transaction. Answers 0 on success, 1 on failure with the
    // database's message in errorText; never throws. ownerData receives the affected rows.
    virtual int EjecutarSql(Variant& data, Variant& ownerData, QString& errorText) = 0;

    // codes: [country, department, municipality, locality] (1 to 4 codes). names receives one
    // name per code, in order ("NO EXISTE" when there is no such division; "" for locality 0).
    // Answers 0, or 1 with errorText; never throws.
    virtual int DiviPol(Variant& codes, Variant& names, QString& errorText) = 0;

    // Runs the statements in order in the caller's unit of work, sent together where the
    // database takes them so (one round trip). The first failure throws DatabaseError; the
    // statements after it are not run, and what ran before is undone only with the caller's
    // transaction. Throws InvalidOperation where the server runs no batches.
    virtual QVector<BatchResult> runBatch(const QVector<BatchStatement>& statements) {
        (void)statements;
        throw Exception(QStringLiteral("El servidor de datos %1 no ejecuta lotes de sentencias")
                            .arg(className()),
                        ErrorKind::InvalidOperation);
    }

    // Statements this server has sent to its database since login or the last reset.
    virtual uint64_t statementCount() const = 0;
    // The messages those took with the database's answers: the statements, their savepoints,
    // the beginnings and ends of transactions; several statements sent together count once.
    virtual uint64_t roundTripCount() const { return statementCount(); }
    virtual void resetStatementCount() = 0;
};

} // namespace varnel
