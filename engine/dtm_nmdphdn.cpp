#include "engine/dtm_nmdphdn.h"

#include "engine/module_datasets.h"
#include "engine/statement_store.h"
#include "engine/working_set.h"

#include "gnlibre/requery.h"
#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/local_dataset.h"
#include "host/data/provider_registry.h"
#include "host/data/remote_connection.h"
#include "host/data/sql_dialect.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <functional>
#include <utility>

namespace varnel {

using namespace DNmDphdn;

namespace {

TDtmNmDphdn* gInstance = nullptr;

// The teacher list takes the company from the application's tag at every open, so a change of
// company can never show another company's teachers under this one's code.
class CompanyTeacherList : public SClientDataSet {
public:
    using SClientDataSet::SClientDataSet;
    // Called as the list opens, before its rows are read and their fields calculated.
    std::function<void()> rowsRead;

protected:
    DataPacket fetchPacket() override {
        prepare();
        return SClientDataSet::fetchPacket();
    }
    void fetchInto(RowReceiver& receiver) override {
        prepare();
        SClientDataSet::fetchInto(receiver);
    }

private:
    void prepare() {
        params()
            .paramByName(QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(application().companyCode());
        // Before the list's rows: what it needs is read and let go before they are held.
        if (rowsRead)
            rowsRead();
    }
};

// The names of the company's teachers, read once for the whole list: its fields are
// calculated for every row as it opens.
const char* const kNamesOfTeachers =
    "select e.cod_empl, e.nom_empl, e.ape_empl from bi_emple e where e.cod_empr = :pcodempr "
    "and exists (select 1 from nm_dhodo h where h.cod_empr = e.cod_empr and h.cod_empl = "
    "e.cod_empl)";

// The calendars' days that are not working days, with their kind: what the explanation of a
// line calls a day that did not count.
const char* const kDaysNotWorked =
    "SELECT COD_TIPC, INI_TIPC, FEC_CALE, TIP_DIAS FROM GN_CALEN WHERE COD_EMPR = :PSM_COD_EMPR "
    "AND FEC_CALE <= :PDT_FEC_FINA AND FEC_CALE >= :PDT_FEC_INIC AND (IND_LABO IS NULL OR "
    "IND_LABO <> 'S')";

void declareFields(Dataset& dataset, const QList<FieldDecl>& fields) {
    for (const FieldDecl& f : fields) {
        const QString name = QString::fromLatin1(f.name);
        Field& field = f.flags & kCalculated ? dataset.addCalculatedField(name, f.type, f.size)
                                             : dataset.addField(name, f.type, f.size);
        if (f.label)
            field.setDisplayLabel(QString::fromUtf8(f.label));
        field.setFixedChar(f.flags & kFixed);
        field.setRequired(f.flags & kRequired);
        field.setCurrency(f.flags & kCurrency);
    }
}

Dataset* buildDataset(const DatasetDecl& d, QObject* owner) {
    const QString name = QString::fromLatin1(d.name);
    if (d.kind == DatasetKind::Local) {
        auto* local = new LocalDataset(owner);
        local->setObjectName(name);
        declareFields(*local, d.fields);
        local->createDataSet();
        return local;
    }
    SClientDataSet* cds = name == QLatin1String("QryNmDhodo") ? new CompanyTeacherList(owner)
                                                              : new SClientDataSet(owner);
    cds->setObjectName(name);
    cds->params().setOwnerName(name);
    if (d.provider)
        cds->setProviderName(QString::fromLatin1(d.provider));
    if (d.statement)
        cds->setCommandText(QString::fromUtf8(d.statement));
    // Declared after the text: the names it derived take their declared types here, and a
    // dataset that sends no text still carries its parameters.
    for (const ParamDecl& p : d.params) {
        Param& param = cds->params().add(QString::fromLatin1(p.name), p.type);
        param.setDataType(p.type);
    }
    cds->setAuditFields(d.auditFields);
    declareFields(*cds, d.fields);
    return cds;
}

} // namespace

TDtmNmDphdn::TDtmNmDphdn(QObject* owner)
    : QObject(owner) {
    // Every unit reaches the module through the one instance; a second one would split it.
    if (gInstance)
        throw Exception(QStringLiteral("DtmNmDphdn ya existe"), ErrorKind::InvalidOperation);
    setObjectName(QStringLiteral("DtmNmDphdn"));
    for (const DatasetDecl& d : moduleDatasets())
        m_datasets.append(buildDataset(d, this));
    static constexpr std::pair<SClientDataSet * TDtmNmDphdn::*, const char*> kClients[] = {
        {&TDtmNmDphdn::QryNmDhodo, "QryNmDhodo"},
        {&TDtmNmDphdn::QryBiEmple, "QryBiEmple"},
        {&TDtmNmDphdn::QryNmDdhod, "QryNmDdhod"},
        {&TDtmNmDphdn::QryInsNmNoved, "QryInsNmNoved"},
        {&TDtmNmDphdn::QryNmNoved, "QryNmNoved"},
        {&TDtmNmDphdn::QrySecConcNoved, "QrySecConcNoved"},
        {&TDtmNmDphdn::QryNmDcado, "QryNmDcado"},
        {&TDtmNmDphdn::QryNmSemhn, "QryNmSemhn"},
        {&TDtmNmDphdn::QryNmContr, "QryNmContr"},
        {&TDtmNmDphdn::QryGnCalen, "QryGnCalen"},
        {&TDtmNmDphdn::QryDelNmNoved, "QryDelNmNoved"},
        {&TDtmNmDphdn::QryNmPerio, "QryNmPerio"},
        {&TDtmNmDphdn::QryNmParco, "QryNmParco"},
        {&TDtmNmDphdn::QryActNmNoved, "QryActNmNoved"},
    };
    for (const auto& [member, name] : kClients)
        this->*member =
            findChild<SClientDataSet*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    CdsSubTran = findChild<LocalDataset*>(QStringLiteral("CdsSubTran"), Qt::FindDirectChildrenOnly);

    static_cast<CompanyTeacherList*>(QryNmDhodo)->rowsRead = [this] { readNamesOfList(); };
    QryNmDhodo->setAfterOpen([this](Dataset& d) { QryNmDhodoAfterOpen(d); });
    QryNmDhodo->setAfterClose([this](Dataset& d) { QryNmDhodoAfterClose(d); });
    QryNmDhodo->setOnCalcFields([this](Dataset& d) { QryNmDhodoCalcFields(d); });

    for (const ProviderDef& def : moduleProviders())
        ProviderRegistry::instance().add(def);
    gInstance = this;
}

TDtmNmDphdn::~TDtmNmDphdn() {
    for (const ProviderDef& def : moduleProviders())
        ProviderRegistry::instance().remove(def.name);
    // The handlers reach the form's inputs, which may be gone by now.
    QryNmDhodo->setAfterClose({});
    m_inputs = nullptr;
    if (gInstance == this)
        gInstance = nullptr;
}

TDtmNmDphdn* TDtmNmDphdn::instance() {
    return gInstance;
}

void TDtmNmDphdn::setConnection(RemoteConnection* connection) {
    m_connection = connection;
    for (Dataset* d : m_datasets)
        if (auto* cds = qobject_cast<SClientDataSet*>(d))
            cds->setRemoteServer(connection);
}

ProcessInputs& TDtmNmDphdn::requireInputs() const {
    if (!m_inputs)
        throw Exception(QStringLiteral("DtmNmDphdn no tiene el formulario del proceso"),
                        ErrorKind::InvalidOperation);
    return *m_inputs;
}

void TDtmNmDphdn::sendStatement(const QString& text, std::vector<Variant> values) {
    if (!m_connection)
        throw Exception(QStringLiteral("DtmNmDphdn no tiene conexión con el servidor de datos"),
                        ErrorKind::InvalidOperation);
    values.insert(values.begin(), Variant(text));
    Variant data(std::move(values));
    Variant ownerData;
    QString errorText;
    if (m_connection->EjecutarSql(data, ownerData, errorText) > 0)
        throw Exception(errorText);
}

void TDtmNmDphdn::Secuencial(int16_t pSmCodConc) {
    const int16_t company = application().companyCode();
    const double employee = QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString contract = QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    QrySecConcNoved->close();
    QrySecConcNoved->paramByName(QStringLiteral("pcodempr")).setAsSmallInt(company);
    QrySecConcNoved->paramByName(QStringLiteral("pcodempl")).setAsFloat(employee);
    QrySecConcNoved->paramByName(QStringLiteral("pnrocont")).setAsString(contract);
    QrySecConcNoved->paramByName(QStringLiteral("pcodconc")).setAsSmallInt(pSmCodConc);
    QrySecConcNoved->open();
    gSmSecConc = sequenceAfter(QrySecConcNoved->fieldByName(QStringLiteral("secuen")).asInteger(),
                               employee, contract, pSmCodConc);
}

int16_t TDtmNmDphdn::sequenceAfter(int32_t highest, double employee, const QString& contract,
                                   int16_t conceptCode) {
    // sec_conc is 16 bits: past 32767 the next number would wrap to a negative one.
    if (highest >= 32767)
        throw Exception(QStringLiteral("No quedan números de secuencia para el empleado %1, "
                                       "contrato %2, concepto %3: el mayor en uso es %4")
                            .arg(QString::number(employee, 'f', 0), trimRight(contract))
                            .arg(conceptCode)
                            .arg(highest));
    return static_cast<int16_t>(highest + 1);
}

void TDtmNmDphdn::setTrace(RunTrace* trace) {
    m_trace = trace;
    m_lineTrace = nullptr;
    if (!trace)
        m_dayKinds.clear();
}

void TDtmNmDphdn::readLike(SClientDataSet& read, const SClientDataSet& like,
                           const char* statement) const {
    read.setObjectName(like.objectName());
    read.setRemoteServer(m_connection);
    read.setProviderName(like.providerName());
    read.setCommandText(QString::fromLatin1(statement));
}

void TDtmNmDphdn::readDayKinds(TDateTime P) {
    m_dayKinds.clear();
    if (!m_connection)
        return;
    const auto [windowEnd, windowStart] = linesWindow(P);
    SClientDataSet days;
    readLike(days, *QryGnCalen, kDaysNotWorked);
    days.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(application().companyCode());
    days.paramByName(QStringLiteral("PDT_FEC_FINA")).setAsDateTime(windowEnd);
    days.paramByName(QStringLiteral("PDT_FEC_INIC")).setAsDateTime(windowStart);
    const DataPacket read = days.fetchRows();
    const int type = read.columnIndex(QStringLiteral("COD_TIPC"));
    const int initials = read.columnIndex(QStringLiteral("INI_TIPC"));
    const int day = read.columnIndex(QStringLiteral("FEC_CALE"));
    const int kind = read.columnIndex(QStringLiteral("TIP_DIAS"));
    for (const QVector<Variant>& row : read.rows)
        m_dayKinds[{int16_t(row[type].toInt()), trimRight(row[initials].toString())}].emplace(
            row[day].toDateTime(), trimRight(row[kind].toString()));
}

const std::unordered_map<double, QString>& TDtmNmDphdn::dayKinds(int16_t type,
                                                                const QString& initials) const {
    static const std::unordered_map<double, QString> none;
    const auto it = m_dayKinds.find({type, trimRight(initials)});
    return it == m_dayKinds.end() ? none : it->second;
}

void TDtmNmDphdn::beginTeachersAtOnce() {
    m_runReads = std::make_unique<RunReads>();
}

void TDtmNmDphdn::endTeachersAtOnce() {
    m_runReads.reset();
}

TDtmNmDphdn::TeacherDone TDtmNmDphdn::teacherAtOnce(DataServer& server, QString* state) {
    if (!m_runReads)
        throw Exception(QStringLiteral("DtmNmDphdn no empezó un proceso de docentes de una vez"),
                        ErrorKind::InvalidOperation);
    ProcessInputs& in = requireInputs();
    const double employee = QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString contract = QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    server.standIn(1); // the run's read of the contract
    ContractRow row = m_runReads->contract(server, employee, contract);
    if (state)
        *state = row.state;
    if (row.state == QLatin1String("I") || row.state == QLatin1String("R")) {
        server.finishItem({});
        return TeacherDone::Inactive;
    }
    if (!assignmentEndedBeforeTheMonth().isEmpty()) {
        server.finishItem({});
        return TeacherDone::Ended;
    }
    const TDateTime P = strToDateTime(in.processDateText());
    const auto [windowEnd, windowStart] = linesWindow(P);
    WorkingSet set(*this, server, *m_runReads, std::move(row));
    set.begin(subsidyDeletion(P, employee, contract),
              hourDeletion(in.paymentDate(), employee, contract), windowEnd, windowStart,
              in.paymentDate(), P);
    deleteEarlierSubsidy(set);
    teacherNovelties(set);
    if (in.payTransportSubsidy())
        writeSubsidy(set);
    set.finish();
    return TeacherDone::Processed;
}

void TDtmNmDphdn::readNamesOfList() {
    m_listNames.reset();
    if (!m_connection)
        return;
    SClientDataSet names;
    readLike(names, *QryBiEmple, kNamesOfTeachers);
    names.paramByName(QStringLiteral("pcodempr")).setAsSmallInt(application().companyCode());
    m_listNames.emplace();
    // Kept as the rows arrive, the names shared with the rows they go to (and a surname that
    // many teachers bear, among them).
    struct Keeper : RowReceiver {
        QHash<double, std::pair<QString, QString>>& names;
        int employee = -1, first = -1, last = -1;
        TextPool firstNames, lastNames;
        explicit Keeper(QHash<double, std::pair<QString, QString>>& n)
            : names(n) {}
        void columns(const QVector<ColumnInfo>& columns) override {
            employee = columnIndex(columns, QStringLiteral("cod_empl"));
            first = columnIndex(columns, QStringLiteral("nom_empl"));
            last = columnIndex(columns, QStringLiteral("ape_empl"));
            if (employee < 0 || first < 0 || last < 0)
                throw Exception(QStringLiteral("La lectura de los nombres de los docentes no "
                                               "trajo sus columnas"));
        }
        void row(QVector<Variant>&& row) override {
            names.insert(row[employee].isEmptyOrNull() ? 0.0 : row[employee].toDouble(),
                         {firstNames.shared(row[first].toString()),
                          lastNames.shared(row[last].toString())});
        }
    };
    Keeper keeper(*m_listNames);
    try {
        names.fetchRowsInto(keeper);
    } catch (...) {
        m_listNames.reset(); // no half of the names for the rows
        throw;
    }
}

void TDtmNmDphdn::QryNmDhodoAfterOpen(Dataset& DataSet) {
    m_listNames.reset();
    if (m_inputs)
        m_inputs->setRecordCountCaption(QStringLiteral("Selección de Docentes (") +
                                        QString::number(DataSet.recordCount()) +
                                        QStringLiteral(" Reg.)"));
}

void TDtmNmDphdn::QryNmDhodoAfterClose(Dataset&) {
    m_listNames.reset();
    if (m_inputs)
        m_inputs->setRecordCountCaption(QStringLiteral("Selección de Docentes (0 Reg.)"));
}

void TDtmNmDphdn::QryNmDhodoCalcFields(Dataset& DataSet) {
    const Field& employee = DataSet.fieldByName(QStringLiteral("COD_EMPL"));
    if (employee.isNull())
        return;
    if (m_listNames) { // the list opening
        const auto it = m_listNames->constFind(employee.asFloat());
        if (it == m_listNames->constEnd())
            return;
        DataSet.fieldByName(QStringLiteral("DtfNmbEmpleado")).setAsString(it->first);
        DataSet.fieldByName(QStringLiteral("DtfApeEmpleado")).setAsString(it->second);
        return;
    }
    GnRequery::ReConsultar(*QryBiEmple, {Variant(application().companyCode()), employee.value()});
    if (QryBiEmple->isEmpty())
        return;
    DataSet.fieldByName(QStringLiteral("DtfNmbEmpleado"))
        .setAsString(QryBiEmple->fieldByName(QStringLiteral("nom_empl")).value().toString());
    DataSet.fieldByName(QStringLiteral("DtfApeEmpleado"))
        .setAsString(QryBiEmple->fieldByName(QStringLiteral("ape_empl")).value().toString());
}

QStringList TDtmNmDphdn::hourDeletionLines(const QString& driver) {
    const SqlDialect& dialect = SqlDialect::forDriver(driver);
    // The observation is this process's own text for the line's subject, not any text that
    // contains the code. Any line of the contract will do, whatever its dates: the lines read
    // reach past the payment date (a teacher whose assignment ends in the month) and, with the
    // weeks validated, past the month, and a novelty left by a line outside a narrower window
    // was increased again by the next run. The novelty's own key columns stand outside the
    // subquery as well, so that the database reaches the teacher's rows by the key's index.
    // Concept and subject are matched as the engine writes them: a null concept as 0, a null
    // subject as empty text; otherwise a rerun would find those rows left and add to them.
    const QString observation =
        dialect.withoutTrailingBlanks(QStringLiteral("UPPER (NM_NOVED.OBS_ERVA)"));
    const QString ownText =
        dialect.withoutTrailingBlanks(QStringLiteral("UPPER ('%1' %2 COALESCE (D.COD_ASIG, ''))")
                                          .arg(kHourObservationPrefix, dialect.concatOperator()));
    return {
        QStringLiteral("DELETE FROM NM_NOVED"),
        QStringLiteral("WHERE EXISTS (SELECT DISTINCT D.COD_EMPL, D.COD_ASIG, D.COD_COGN,"),
        QStringLiteral("  NM_NOVED.CAN_NOVE, NM_NOVED.VAL_CUOT"),
        QStringLiteral("  FROM NM_DDHOD D"),
        QStringLiteral("  WHERE (D.COD_EMPR = NM_NOVED.COD_EMPR) AND"),
        QStringLiteral("  (D.COD_EMPL = NM_NOVED.COD_EMPL) AND"),
        QStringLiteral("  (D.NRO_CONT = NM_NOVED.NRO_CONT) AND"),
        QStringLiteral("  (COALESCE (D.COD_COGN, 0) = NM_NOVED.COD_CONC) AND"),
        QStringLiteral("  (NM_NOVED.FEC_PAGO = :PDT_FEC_PROC) AND"),
        QStringLiteral("  (%1 = %2) AND").arg(observation, ownText),
        QStringLiteral("  (D.COD_EMPR = :PSM_COD_EMPR) AND"),
        QStringLiteral("  (D.COD_EMPL = :PFL_COD_EMPL) AND"),
        QStringLiteral("  (D.NRO_CONT = :PST_NRO_CONT))"),
        QStringLiteral("AND (NM_NOVED.COD_EMPR = :PSM_COD_EMPR)"),
        QStringLiteral("AND (NM_NOVED.COD_EMPL = :PFL_COD_EMPL)"),
        QStringLiteral("AND (NM_NOVED.NRO_CONT = :PST_NRO_CONT)"),
        QStringLiteral("AND (NM_NOVED.FEC_PAGO = :PDT_FEC_PROC)"),
    };
}

} // namespace varnel
