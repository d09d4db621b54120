#pragma once

#include "engine/process_inputs.h"

#include "host/data/data_packet.h"
#include "host/data/remote_connection.h"
#include "host/runtime/date_time.h"
#include "host/runtime/variant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varnel {

class DataServer;
class Dataset;
class LocalDataset;
class RemoteConnection;
class RunReads;
class RunTrace;
struct LineTrace;
class SClientDataSet;
class TeacherStore;
struct ContractRow;
struct HourNovelty;
struct NoveltyKey;
struct TimetableLine;

// The process data module: every statement the process runs against the payroll database, as
// datasets of the form's connection, and the engine that turns one teacher's timetable into
// novelties. One instance lives while the module is loaded; it publishes its providers to the
// data server's registry for that time.
// Everything it sends goes through the connection it is given, so a caller's unit of work
// covers it. Failures raise varnel::Exception with the database's or the server's text.
class TDtmNmDphdn : public QObject {
    Q_OBJECT
public:
    // Throws InvalidOperation when an instance exists already.
    explicit TDtmNmDphdn(QObject* owner = nullptr);
    ~TDtmNmDphdn() override;

    // The live instance, or null before the load and after the unload.
    static TDtmNmDphdn* instance();

    // DCOMCnction of the process form: every client dataset is attached to it.
    void setConnection(RemoteConnection* connection);
    RemoteConnection* connection() const { return m_connection; }
    // The process form's inputs, read at the moment they are needed.
    void setInputs(ProcessInputs* inputs) { m_inputs = inputs; }
    ProcessInputs* inputs() const { return m_inputs; }

    // Who hears the steps' decisions (null: nobody, and nothing is recorded). Not owned.
    void setTrace(RunTrace* trace);
    RunTrace* trace() const { return m_trace; }
    // What the company's calendars call the days of the lines' window for the process date P
    // that they do not work, for the trace; read once before the run's first teacher, so that
    // a teacher's own statements stay as they are. Throws the data layer's error.
    void readDayKinds(TDateTime P);

    // The datasets in declaration order.
    QList<Dataset*> datasets() const { return m_datasets; }

    // ---- datasets ----
    SClientDataSet* QryNmDhodo;
    SClientDataSet* QryBiEmple;
    SClientDataSet* QryNmDdhod;
    SClientDataSet* QryInsNmNoved;
    SClientDataSet* QryNmNoved;
    SClientDataSet* QrySecConcNoved;
    SClientDataSet* QryNmDcado;
    SClientDataSet* QryNmSemhn;
    SClientDataSet* QryNmContr;
    SClientDataSet* QryGnCalen;
    SClientDataSet* QryDelNmNoved;
    SClientDataSet* QryNmPerio;
    SClientDataSet* QryNmParco;
    LocalDataset* CdsSubTran;
    SClientDataSet* QryActNmNoved;

    // ---- fields ----
    QString gStDriver;      // the connection's driver name, copied from the host
    QString gStCodUsua;     // the user running the process; written into act_usua
    int16_t gSmSecConc = 0; // the sequence number Secuencial found for the next novelty

    // ---- the engine ----
    // What the run logs in place of processing the teacher when the payment date of the inputs
    // falls before the first day of the process month (an assignment that ended earlier): that
    // month's novelties belong to its own run and may be paid. Empty when the teacher is to be
    // processed. Throws ConversionError for a process date that is none.
    QString assignmentEndedBeforeTheMonth() const;
    // The hour novelties of the teacher QryNmDhodo stands on, for the payment date of the
    // inputs. Needs QryNmContr open on the teacher's contract and, with the week validation,
    // QryNmSemhn open on the process month. Raises on the first failure; what was written
    // before it stays.
    void NovedadDocente();
    // One more than the highest sec_conc of the teacher's contract under the conceptCode, into
    // gSmSecConc. Throws Exception when 32767 is in use already.
    void Secuencial(int16_t pSmCodConc);
    // The number after `highest` for the key; throws Exception when 32767 is in use already.
    static int16_t sequenceAfter(int32_t highest, double employee, const QString& contract,
                                 int16_t conceptCode);

    // Transport subsidy: the deletion of the teacher's earlier pending subsidy novelties (run
    // before NovedadDocente) and the writing of the teacher's subsidy novelty from the days
    // NovedadDocente collected in CdsSubTran (run after it), which empties CdsSubTran.
    void BorrarSubsidioTransporte();
    void GrabarSubsidioTransporte();

    // ---- the run's teachers at once ----
    // What teacherAtOnce did with the teacher.
    enum class TeacherDone { Inactive, Ended, Processed };
    // Before a run whose teachers go at once: the contracts, calendars, payroll periods and
    // category values it reads are kept until endTeachersAtOnce (the run writes none of them).
    void beginTeachersAtOnce();
    void endTeachersAtOnce();
    // The teacher QryNmDhodo stands on, inside the server's item (beginItem): the same steps
    // as the run's (the contract, the subsidy deletion, NovedadDocente and, with the subsidy
    // box, the subsidy novelty), through the teacher's working set: what it needs is read at
    // once, and its novelties are written together when the item is finished. Throws on any
    // failure, the item then to be retried. `state` receives the contract's IND_ACTI.
    TeacherDone teacherAtOnce(DataServer& server, QString* state = nullptr);

    // Teacher list handlers.
    void QryNmDhodoAfterOpen(Dataset& DataSet);
    void QryNmDhodoAfterClose(Dataset& DataSet);
    void QryNmDhodoCalcFields(Dataset& DataSet);

    // The text of the hour-novelty deletion for a driver; its distinct parameters in order of
    // first occurrence are the payment date, company, employee, contract and first day of the
    // month.
    static QStringList hourDeletionLines(const QString& driver);

private:
    friend class StatementStore;
    friend class WorkingSet;

    ProcessInputs& requireInputs() const;
    // EjecutarSql with the text and its values; a failure raises the server's text.
    void sendStatement(const QString& text, std::vector<Variant> values);

    // The steps of the process over a store of reads and writes, written once for both ways
    // of running them.
    void deleteEarlierSubsidy(TeacherStore& store);
    void teacherNovelties(TeacherStore& store);
    // The subsidy days of a line (transport subsidy, step 2).
    void RegistrarDiasSubsidio(TeacherStore& store, const TimetableLine& line,
                               std::pair<TDateTime, TDateTime> period, const ContractRow& contract,
                               const std::unordered_set<double>& workingDays);
    void writeSubsidy(TeacherStore& store);

    // The window of the timetable lines (end, start): the month's payroll weeks with the week
    // validation, the month up to P without.
    std::pair<TDateTime, TDateTime> linesWindow(TDateTime P) const;
    // The deletions' texts (QryDelNmNoved composed) with their values, and the rows written.
    BatchStatement subsidyDeletion(TDateTime P, double employee, const QString& contract) const;
    BatchStatement hourDeletion(TDateTime F, double employee, const QString& contract) const;
    static std::vector<Variant> hourNoveltyValues(const HourNovelty& novelty, int16_t sequence);
    static QList<std::pair<const char*, Variant>>
    subsidyNoveltyRow(const NoveltyKey& key, int16_t sequence, double days, const QString& user);

    // A dataset of the connection for a statement of our own, through the provider of `like`.
    void readLike(SClientDataSet& read, const SClientDataSet& like, const char* statement) const;
    // What readDayKinds read for a calendar (empty when it has no such day).
    const std::unordered_map<double, QString>& dayKinds(int16_t type,
                                                        const QString& initials) const;

    QPointer<RemoteConnection> m_connection;
    ProcessInputs* m_inputs = nullptr;
    RunTrace* m_trace = nullptr;
    LineTrace* m_lineTrace = nullptr; // the line the steps are on, while traced
    std::map<std::pair<int16_t, QString>, std::unordered_map<double, QString>> m_dayKinds;
    QList<Dataset*> m_datasets;
    std::unique_ptr<RunReads> m_runReads; // while a run goes at once
    // The teachers' names by COD_EMPL while the teacher list opens.
    void readNamesOfList();
    std::optional<QHash<double, std::pair<QString, QString>>> m_listNames;
};

} // namespace varnel
