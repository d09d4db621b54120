/*
 * Collects error entries either as rows of GN_DLOGE or in the in-memory list CdsRptErrores, on
 * state inherited from GnLibreState. An opening with parameters has to come first for database
 * entries: it attaches the queries to the connection, resolves the program code and builds the
 * dialect-dependent statements. Entries are then cleaned of driver tags, raise gBoIndErro and go
 * to writeCached or writeDirect according to gBoCacheLogErrores. Both writers take their columns
 * from rowValues, so a row has the same content either way. In cached mode a run has to end with
 * AplicarLogCache, because CerrarLog only reads the clock.
 */
#include "gnlibre/errorlog.h"

#include "gnlibre/rounding.h"

#include "host/data/sql_dialect.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_format.h"
#include "host/runtime/text.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace varnel {

namespace {

// Limits a new entry, counted in QString characters and including its code prefix. Text appended
// to an existing row and entries of GrabarLogQ2 go to the database uncut.
constexpr int kEntryCut = 1024;
// Compared with the pending count after each post, so the 50th buffered row triggers the sending.
constexpr int kCacheBatch = 50;

// The log compares the driver name letter for letter in some places and upper-cased in
// others, where the dialect itself is chosen from the name trimmed and upper-cased.
bool namesDialectExactly(const SDatabase& db) {
    // A name that differs from the dialect's own only in case or outer blanks still selects that
    // dialect but fails this test; the log then uses "||" and leaves RMT_ERRO out of its
    // statements.
    return db.driverName() == db.dialect().name();
}
// Ignores case but not outer blanks, as the name is not trimmed here.
bool namesDialectUpperCased(const SDatabase& db) {
    return upperCase(db.driverName()) == db.dialect().name();
}

// The drivers write a null text as NULL; the log's text columns take an empty one instead.
QString notNull(const QString& text) {
    // Qt tells a null QString from an empty one; the literal "" is empty but not null.
    return text.isNull() ? QStringLiteral("") : text;
}

// Without an application object Qt cannot give the path, so the Linux link to the running
// executable is resolved instead. If that fails the name comes out empty, which takeProgramCode
// rejects.
QString executableProgramCode() {
    QString path = QCoreApplication::instance()
                       ? QCoreApplication::applicationFilePath()
                       : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QString name = QFileInfo(path).fileName();
    // Upper or lower case alike: "Carga.EXE" gives "Carga"; a name without the extension stays as
    // it is.
    name.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
    return name;
}

// Call it once the statement text is complete, since the parameters are looked up by the names
// used in that text.
void setParamTypes(SQuery& q, std::initializer_list<std::pair<const char*, FieldType>> types) {
    for (const auto& [name, type] : types)
        q.paramByName(QString::fromLatin1(name)).setDataType(type);
}

// The fields mirror the SELECT list of QryInsGnDlogeCache and are filled by name from rowValues,
// so a new column has to be added in all three places. RMT_ERRO starts as generated; InicLogCache
// adjusts it to the connection.
void declareBufferFields(SQuery& q) {
    q.addField(QStringLiteral("ACT_USUA"), FieldType::String, 8).setRequired(true);
    q.addField(QStringLiteral("ACT_HORA"), FieldType::DateTime).setRequired(true);
    q.addField(QStringLiteral("ACT_ESTA"), FieldType::FixedChar, 1).setRequired(true);
    q.addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt).setRequired(true);
    q.addField(QStringLiteral("RMT_LOGP"), FieldType::Integer).setRequired(true);
    q.addField(QStringLiteral("COD_USUA"), FieldType::FixedChar, 8).setRequired(true);
    q.addField(QStringLiteral("COD_PROG"), FieldType::FixedChar, 8).setRequired(true);
    q.addField(QStringLiteral("FEC_PROC"), FieldType::DateTime).setRequired(true);
    q.addField(QStringLiteral("RMT_ERRO"), FieldType::AutoInc).setRequired(true);
    q.addField(QStringLiteral("RMT_THRD"), FieldType::Integer).setRequired(true);
    q.addField(QStringLiteral("TXT_ERRO"), FieldType::Memo);
}

} // namespace

// Gives the queries whose text is the same on every connection their SQL here. QryUpdGnDloge and
// QryGnDlogeIns stay without text until buildLogStatements knows the dialect.
GnErrorLog::GnErrorLog() {
    QryGnProgr.setObjectName(QStringLiteral("QryGnProgr"));
    QryGnProgr.setSqlText(QStringLiteral(
        "SELECT COD_PROG FROM GN_PROGR WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"));
    QryGnProgr.paramByName(QStringLiteral("PSTCODPROG")).setDataType(FieldType::String);
    QryGnProgr.addField(QStringLiteral("COD_PROG"), FieldType::FixedChar, 8);

    QryGnDlogeCount.setObjectName(QStringLiteral("QryGnDlogeCount"));
    QryGnDlogeCount.setSqlText(QStringLiteral(
        "SELECT COUNT(COD_EMPR) AS CONTEO FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR AND "
        "RMT_LOGP = :PIN_RMT_LOGP AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) AND "
        "UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) AND RMT_THRD = :PIN_RMT_THRD"));
    QryGnDlogeCount.addField(QStringLiteral("CONTEO"), FieldType::Integer);
    setKeyParams(QryGnDlogeCount);

    QryUpdGnDloge.setObjectName(QStringLiteral("QryUpdGnDloge"));
    QryGnDlogeIns.setObjectName(QStringLiteral("QryGnDlogeIns"));

    QryInsGnDlogeCache.setObjectName(QStringLiteral("QryInsGnDlogeCache"));
    // The condition 1 = 0 matches no row, so opening the query reads nothing and it serves purely
    // as an insert buffer.
    QryInsGnDlogeCache.setSqlText(QStringLiteral(
        "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
        "COD_PROG, FEC_PROC, RMT_ERRO, RMT_THRD, TXT_ERRO FROM GN_DLOGE WHERE 1 = 0"));
    QryInsGnDlogeCache.setUpdateTable(QStringLiteral("GN_DLOGE"));
    // Keeps posted rows in memory until applyUpdates sends them.
    QryInsGnDlogeCache.setCachedUpdates(true);
    declareBufferFields(QryInsGnDlogeCache);

    // The connection is not set on these queries one by one; the openings hand it over through
    // attachDirectQueries.
    for (SQuery* q :
         {&QryGnProgr, &QryGnDlogeCount, &QryUpdGnDloge, &QryGnDlogeIns, &QryInsGnDlogeCache})
        registerDirectQuery(*q);
}

GnErrorLog::~GnErrorLog() = default;

// These five values identify one log row. The count, the append and the insert share the parameter
// names, so a renamed one has to change in all three statements and in rowValues.
void GnErrorLog::setKeyParams(SQuery& q) {
    setParamTypes(q, {{"PSM_COD_EMPR", FieldType::SmallInt},
                      {"PIN_RMT_LOGP", FieldType::Integer},
                      {"PST_COD_USUA", FieldType::String},
                      {"PST_COD_PROG", FieldType::String},
                      {"PIN_RMT_THRD", FieldType::Integer}});
}

// ---- openings ----

void GnErrorLog::InicLog() {
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    // The list has to exist before it can be emptied.
    ensureErrorList();
    CdsRptErrores.emptyDataSet();
}

void GnErrorLog::InicLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                         SDatabase& pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                         const QString& /*pStSqlQbe*/, int32_t pInThreadID) {
    openDatabaseLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc,
                    pInThreadID);
}

void GnErrorLog::InicLogCache(const QString& pStNomProg, int16_t pSmCodigoEmpresa,
                              int32_t pInSessionID, SDatabase& pDataBase, const QString& pStCodUsua,
                              TDateTime pDtFecProc, const QString& /*pStSqlQbe*/,
                              int32_t pInThreadID) {
    // The common opening switches cached mode off, so the flag is set last; if the opening throws,
    // the log stays in direct mode.
    openDatabaseLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc,
                    pInThreadID);
    // Where the program writes RMT_ERRO itself (0), the buffer's field is an ordinary one.
    SDatabase* db = QryInsGnDlogeCache.database();
    // writeCached repeats this test to decide whether RMT_ERRO gets a value. Both have to agree,
    // or a value would be written to a field set read-only here.
    const bool written = db && namesDialectExactly(*db) && !db->dialect().assignsLogIds();
    Field& id = QryInsGnDlogeCache.fieldByName(QStringLiteral("RMT_ERRO"));
    id.setAutoGenerated(!written);
    id.setReadOnly(!written);
    gBoCacheLogErrores = true;
}

void GnErrorLog::openDatabaseLog(const QString& pStNomProg, int16_t pSmCodigoEmpresa,
                                 int32_t pInSessionID, SDatabase& pDataBase,
                                 const QString& pStCodUsua, TDateTime pDtFecProc,
                                 int32_t pInThreadID) {
    gBoCacheLogErrores = false;
    // Only a blank user code is replaced, so the pStCodUsua of a later opening has no effect while
    // one is set.
    if (trim(gStCodUsua).isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    ensureErrorList();
    CdsRptErrores.emptyDataSet();
    // Has to precede takeProgramCode, which already runs QryGnProgr on this connection.
    attachDirectQueries(&pDataBase);
    m_logDatabase = &pDataBase;
    // Works on the gStCodProg assigned above. If it throws, the process date, session and thread
    // keep their earlier values and the statements are not rebuilt.
    takeProgramCode();
    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;
    buildLogStatements(pDataBase);
}

void GnErrorLog::takeProgramCode() {
    if (trim(gStCodProg).isEmpty())
        gStCodProg = executableProgramCode();
    if (trim(gStCodProg).isEmpty())
        throw Exception(QStringLiteral("Error al iniciar Log de Errores: El código de programa no "
                                       "ha sido encontrado en el maestro de programas."));
    // Closes the lookup on every way out, including an exception from open or from reading the
    // field.
    struct CloseAtEnd {
        SQuery& q;
        ~CloseAtEnd() { q.close(); }
    } closeAtEnd{QryGnProgr};
    // The query is closed first so that open runs it again with the new parameter.
    QryGnProgr.close();
    QryGnProgr.paramByName(QStringLiteral("PSTCODPROG")).setAsString(gStCodProg);
    QryGnProgr.open();
    // The lookup ignores case and the column is fixed-width, so the stored spelling is taken and
    // its padding trimmed: "carga" finds "CARGA   " and becomes "CARGA". No match is not an error.
    gStCodProg = QryGnProgr.isEmpty()
                     ? QStringLiteral("")
                     : trim(QryGnProgr.fieldByName(QStringLiteral("COD_PROG")).asString());
}

void GnErrorLog::buildLogStatements(const SDatabase& database) {
    const bool exact = namesDialectExactly(database);
    // The SQL Server form is the one whose concatenation is "+"; every other name takes "||".
    const bool plusForm = exact && database.dialect().concatOperator() == QLatin1String("+");
    // Decides whether the insert carries PIN_RMT_ERRO; writeDirect later looks for that parameter
    // instead of repeating the test.
    const bool writesId = exact && !database.dialect().assignsLogIds();

    // addSql adds to the existing text, so each opening has to start from an empty statement.
    QryUpdGnDloge.clearSql();
    QryUpdGnDloge.addSql(QStringLiteral(" UPDATE GN_DLOGE SET "));
    // Puts a carriage return and line feed between the old text and the new entry. The cast to
    // NVARCHAR(MAX) keeps the "+" result from being held to the length of the shorter string
    // types.
    QryUpdGnDloge.addSql(
        plusForm ? QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + "
                                  "CHAR(10) + :PST_TXT_ERRO ")
                 : QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "));
    // The conditions have to select the same rows as QryGnDlogeCount; otherwise a positive count
    // could lead to an update that changes nothing and loses the entry.
    QryUpdGnDloge.addSql(QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "));
    QryUpdGnDloge.addSql(QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP "));
    QryUpdGnDloge.addSql(QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "));
    QryUpdGnDloge.addSql(QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "));
    QryUpdGnDloge.addSql(QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD "));
    setKeyParams(QryUpdGnDloge);
    QryUpdGnDloge.paramByName(QStringLiteral("PST_TXT_ERRO")).setDataType(FieldType::Memo);

    QryGnDlogeIns.clearSql();
    QryGnDlogeIns.addSql(QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "));
    QryGnDlogeIns.addSql(QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, "));
    QryGnDlogeIns.addSql(QStringLiteral("                       COD_PROG, FEC_PROC, "));
    QryGnDlogeIns.addSql(QStringLiteral("                       RMT_THRD, TXT_ERRO  "));
    // The column goes last here and its value goes last below, under the same condition, so the
    // two lists stay aligned.
    if (writesId)
        QryGnDlogeIns.addSql(QStringLiteral(", RMT_ERRO "));
    QryGnDlogeIns.addSql(QStringLiteral(") "));
    QryGnDlogeIns.addSql(QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "));
    QryGnDlogeIns.addSql(QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, "));
    QryGnDlogeIns.addSql(QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, "));
    QryGnDlogeIns.addSql(QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  "));
    if (writesId)
        QryGnDlogeIns.addSql(QStringLiteral(", :PIN_RMT_ERRO "));
    QryGnDlogeIns.addSql(QStringLiteral(") "));
    setKeyParams(QryGnDlogeIns);
    setParamTypes(QryGnDlogeIns, {{"PST_ACT_USUA", FieldType::String},
                                  {"PDT_ACT_HORA", FieldType::DateTime},
                                  {"PST_ACT_ESTA", FieldType::String},
                                  {"PDT_FEC_PROC", FieldType::DateTime},
                                  {"PST_TXT_ERRO", FieldType::Memo}});
    if (writesId)
        QryGnDlogeIns.paramByName(QStringLiteral("PIN_RMT_ERRO")).setDataType(FieldType::Integer);
}

// ---- entries ----

QString GnErrorLog::LimpiarMensaje(const QString& text) {
    // Each tag is removed wherever it occurs, in either case: "[Microsoft][SQL Server]Invalid
    // object name 'dbo.X'" becomes "Invalid object name 'X'". A client version not listed stays in
    // the text.
    static const char* const tags[] = {
        "[Phys]",
        "[ODBC]",
        "[Microsoft]",
        "[SQL Server Native Client 10.0]",
        "[SQL Server Native Client 11.0]",
        "[SQL Server Native Client 12.0]",
        "[SQL Server]",
        "dbo.",
        "[Firedac]",
    };
    QString result = text;
    for (const char* tag : tags)
        result.remove(QString::fromLatin1(tag), Qt::CaseInsensitive);
    return result;
}

// Numeric codes go through the mask "0", which shows no decimals or thousands separators; other
// codes keep their own text.
QString GnErrorLog::codeText(const Variant& code) {
    if (GnRounding::EsNumero(code))
        return formatFloat(QStringLiteral("0"), code.toExtended());
    return code.toString();
}

QString GnErrorLog::codeEntry(const Variant& code, const QString& message) {
    return QStringLiteral("<b>") + codeText(code) + QStringLiteral(":</b>  ") + message;
}

void GnErrorLog::GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString message = LimpiarMensaje(pStMenErro);
    // Set before the write, so the run counts as having errors even when the entry cannot be
    // stored.
    gBoIndErro = true;
    writeDatabaseEntry(codeEntry(pVaCodigo, message), true);
}

void GnErrorLog::GrabarLogQ2(const QString& pStMenErro) {
    const QString message = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    // false leaves the entry at its full length, even when it starts a new row.
    writeDatabaseEntry(message, false);
}

void GnErrorLog::writeDatabaseEntry(const QString& entry, bool cutFirst) {
    try {
        // In cached mode each entry is its own row, so the cut can be made here. In direct mode it
        // depends on whether the row already exists, which only writeDirect finds out.
        if (gBoCacheLogErrores)
            writeCached(cutFirst ? entry.left(kEntryCut) : entry);
        else
            writeDirect(entry, cutFirst);
    } catch (...) {
        // The session is put back even after a failure; the first error is the one reported.
        try {
            setRowCountMessages(true);
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the original exception and not one
        // from the restore.
        throw;
    }
    setRowCountMessages(true);
}

// Each value carries both names because writeCached addresses fields by column and writeDirect
// addresses the insert by parameter. The time is taken at the call, so a row that is later
// appended to keeps the ACT_HORA of its first entry.
std::vector<GnErrorLog::RowValue> GnErrorLog::rowValues(const QString& text, bool writesId) const {
    std::vector<RowValue> row = {
        {"ACT_USUA", "PST_ACT_USUA", Variant(notNull(gStCodUsua))},
        {"ACT_HORA", "PDT_ACT_HORA", Variant::fromDate(now())},
        {"ACT_ESTA", "PST_ACT_ESTA", Variant(QStringLiteral("A"))},
        {"COD_EMPR", "PSM_COD_EMPR", Variant(gSmCodigoEmpresa)},
        {"RMT_LOGP", "PIN_RMT_LOGP", Variant(gInRmtLogP)},
        {"COD_USUA", "PST_COD_USUA", Variant(notNull(gStCodUsua))},
        {"COD_PROG", "PST_COD_PROG", Variant(notNull(gStCodProg))},
        {"FEC_PROC", "PDT_FEC_PROC", Variant::fromDate(gDtFecProc)},
        {"RMT_THRD", "PIN_RMT_THRD", Variant(gInRmtThrd)},
        {"TXT_ERRO", "PST_TXT_ERRO", Variant(text)},
    };
    // Supplied only where the statement or buffer expects it; the insert has no such parameter
    // otherwise.
    if (writesId)
        row.push_back({"RMT_ERRO", "PIN_RMT_ERRO", Variant(int32_t{0})});
    return row;
}

void GnErrorLog::writeCached(const QString& entry) {
    SQuery& q = QryInsGnDlogeCache;
    // The buffer is opened by the first entry and not by InicLogCache.
    if (!q.active())
        q.open();
    SDatabase* db = q.database();
    const bool writesId = db && namesDialectExactly(*db) && !db->dialect().assignsLogIds();
    q.append();
    for (const RowValue& v : rowValues(entry, writesId))
        q.fieldByName(QString::fromLatin1(v.column)).setValue(v.value);
    q.post();
    // If sending fails the rows stay pending and the count stays at 50 or more, so each further
    // entry tries again.
    if (q.pendingCount() >= kCacheBatch)
        AplicarLogCache();
}

void GnErrorLog::writeDirect(const QString& entry, bool cutFirst) {
    // Comes before the count, append and insert; writeDatabaseEntry switches the messages on
    // again, whether this method returns or throws.
    setRowCountMessages(false);
    try {
        // The statements upper-case the stored codes and trim their padding; the keys get the same
        // treatment here so that both sides compare equal.
        const QString user = upperCase(trim(gStCodUsua));
        const QString program = upperCase(trim(gStCodProg));
        const auto keys = [&](SQuery& q) {
            q.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(gSmCodigoEmpresa);
            q.paramByName(QStringLiteral("PIN_RMT_LOGP")).setAsInteger(gInRmtLogP);
            q.paramByName(QStringLiteral("PST_COD_USUA")).setAsString(notNull(user));
            q.paramByName(QStringLiteral("PST_COD_PROG")).setAsString(notNull(program));
            q.paramByName(QStringLiteral("PIN_RMT_THRD")).setAsInteger(gInRmtThrd);
        };
        QryGnDlogeCount.close();
        keys(QryGnDlogeCount);
        QryGnDlogeCount.open();
        const int count = QryGnDlogeCount.fieldByName(QStringLiteral("CONTEO")).asInteger();
        QryGnDlogeCount.close();
        // A row for these keys exists, so the entry is appended in full, without the cut.
        if (count > 0) {
            keys(QryUpdGnDloge);
            QryUpdGnDloge.paramByName(QStringLiteral("PST_TXT_ERRO")).setAsString(entry);
            QryUpdGnDloge.execSQL();
            return;
        }
        SQuery& ins = QryGnDlogeIns;
        // Reflects the connection for which buildLogStatements last ran.
        const bool writesId = ins.params().findParam(QStringLiteral("PIN_RMT_ERRO")) != nullptr;
        for (const RowValue& v : rowValues(cutFirst ? entry.left(kEntryCut) : entry, writesId))
            ins.paramByName(QString::fromLatin1(v.param)).setValue(v.value);
        ins.execSQL();
    } catch (Exception& e) {
        // The failure may have come while the count was still open.
        QryGnDlogeCount.close();
        // Caught by reference, so the added context travels with the rethrown exception.
        e.addContext(QStringLiteral("Error GrabarLog: "));
        throw;
    }
}

void GnErrorLog::setRowCountMessages(bool on) {
    // The guarded pointer turns null once the connection object is destroyed, and the call then
    // does nothing. It is also null before the first opening with parameters.
    if (!m_logDatabase || !namesDialectUpperCased(*m_logDatabase))
        return;
    const QString statement = m_logDatabase->dialect().rowCountMessagesStatement(on);
    // An empty statement means the dialect has nothing to switch.
    if (!statement.isEmpty())
        m_logDatabase->execute(statement);
}

void GnErrorLog::GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString message = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    // Trimmed after the cleaning, because a removed tag can leave a blank behind: "[ODBC] Timeout"
    // becomes " Timeout" and then "Timeout".
    writeMemoryEntry(codeEntry(pVaCodigo, trim(message)));
}

void GnErrorLog::GrabarLogQ2Cli(const QString& pStMenErro) {
    const QString message = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    writeMemoryEntry(trim(message));
}

void GnErrorLog::writeMemoryEntry(const QString& entry) {
    // A write before the first opening still lands in the list instead of failing.
    ensureErrorList();
    CdsRptErrores.append();
    // The cut covers the code prefix too: "<b>1205:</b>  " takes 14 characters and leaves 1010 for
    // the message.
    CdsRptErrores.fieldByName(QStringLiteral("TXT_ERRO")).setAsString(entry.left(kEntryCut));
    CdsRptErrores.post();
}

// ---- the rest ----

void GnErrorLog::AplicarLogCache() {
    SQuery& q = QryInsGnDlogeCache;
    if (!q.updatesPending())
        return;
    // The result counts the rows that failed. Only with 0 is the buffer's pending state cleared;
    // after a partial failure nothing is committed and the rows wait for the next call.
    if (q.applyUpdates() == 0)
        q.commitUpdates();
}

void GnErrorLog::GrabarTitulo(const QString& pStMenErro) {
    // Encoded first, because the size check below compares bytes and accented letters take more
    // than one in UTF-8.
    const QByteArray line = (pStMenErro + QStringLiteral(" \n")).toUtf8();
    if (!gTxArcErro.isOpen() || !gTxArcErro.isWritable())
        throw Exception(QStringLiteral("Error de E/S: el archivo de errores no está abierto para "
                                       "escritura"),
                        ErrorKind::Io);
    // The flush brings out errors, such as a full disk, that a buffered write does not yet report.
    if (gTxArcErro.write(line) != line.size() || !gTxArcErro.flush())
        throw Exception(QStringLiteral("Error de E/S al escribir en el archivo de errores '%1': %2")
                            .arg(gTxArcErro.fileName(), gTxArcErro.errorString()),
                        ErrorKind::Io);
}

void GnErrorLog::CerrarLog(TDateTime /*pDtHorInic*/, TDateTime& pDtHorFina) {
    // Buffered rows are not sent and the queries are not closed here.
    pDtHorFina = now();
}

} // namespace varnel
