/*
 * Brings a teacher's reads into one batch, lets the calculation steps work on copies in memory,
 * and writes the outcome in a second batch when the teacher ends. begin has to run first: it fills
 * the lines, novelties and highest numbers that the later lookups use. A lookup leaves the
 * position of the novelty it found, and the increase or replacement that follows changes that one.
 * finish turns pending inserts and changed rows into statements. Contracts, working days, periods
 * and category values stay in RunReads, so later teachers of the run reuse them.
 */
#include "engine/working_set.h"

#include "engine/dtm_nmdphdn.h"
#include "engine/statement_store.h"

#include "host/core/application.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/field.h"
#include "host/data/sql_statement.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace varnel {

namespace {

// The contracts of the company with their process groups, as QryNmContr reads one.
const char* const kContracts =
    "SELECT C.COD_EMPL, C.NRO_CONT, C.IND_ACTI, C.FEC_INGR, C.FEC_VENC, C.FEC_DEJA, C.COD_GPRO, "
    "G.CAL_NORM, G.INI_CALN, G.COD_PARE FROM NM_CONTR C, NM_GPROT G WHERE (C.COD_EMPR = "
    "G.COD_EMPR) AND (C.COD_GPRO = G.COD_GPRO) AND (C.COD_EMPR = :PSM_COD_EMPR)";

// The teacher's novelties at its payment date and at the process date (the lookups of
// NovedadDocente and of the subsidy), the lowest number first as the increase takes them.
const char* const kNoveltiesAtDates =
    "SELECT nro_cont, cod_conc, sec_conc, fec_pago, cod_ccos, obs_erva, can_nove, val_cuot FROM "
    "NM_NOVED WHERE cod_empr = :PSM_COD_EMPR AND cod_empl = :PFL_COD_EMPL AND nro_cont = "
    ":PST_NRO_CONT AND fec_pago IN (:PDT_FEC_PAGO, :PDT_FEC_PROC) ORDER BY sec_conc";

// The highest number in use per conceptCode (Secuencial's).
const char* const kHighestPerConcept =
    "SELECT cod_conc, MAX(sec_conc) AS secuen FROM nm_noved WHERE cod_empr = :PSM_COD_EMPR AND "
    "cod_empl = :PFL_COD_EMPL AND nro_cont = :PST_NRO_CONT GROUP BY cod_conc";

// The new quantity and value of a row that was there (an increase), or its quantity alone (a
// subsidy's days), found by the provider's key: the columns a post would write.
const char* const kIncrease =
    "UPDATE nm_noved SET can_nove = :can_nove, val_cuot = :val_cuot WHERE cod_empr = :cod_empr "
    "AND cod_empl = :cod_empl AND nro_cont = :nro_cont AND cod_conc = :cod_conc AND sec_conc = "
    ":sec_conc";
// The values travel as a plain list without names, so finish must give them in the order of these
// markers: the quantity first, then the key from company to sequence number.
const char* const kReplaceQuantity =
    "UPDATE nm_noved SET can_nove = :can_nove WHERE cod_empr = :cod_empr AND cod_empl = "
    ":cod_empl AND nro_cont = :nro_cont AND cod_conc = :cod_conc AND sec_conc = :sec_conc";

// Inserts of several hour novelties in one statement, each row QryInsNmNoved's, by powers of
// two up to 32 rows: a few texts prepared once, each statement's program kept small.
constexpr size_t kMostRowsPerInsert = 32;

// QryInsNmNoved's statement for `rows` rows: its VALUES repeated, the parameters of each row
// numbered apart.
QString insertOfRows(const QString& single, int rows) {
    // The cache is keyed by the row count alone, so calls on a thread must all pass the same
    // single-row statement, as finish does. The sizes used there (1, 2, 4, 8, 16 and 32) leave at
    // most six texts.
    thread_local QHash<int, QString> texts;
    if (const auto it = texts.constFind(rows); it != texts.constEnd())
        return *it;
    // The 6 is the length of VALUES: head ends with that word and row is what follows it. Since
    // row is repeated whole, the statement must contain VALUES and have nothing after its group of
    // parameters.
    const qsizetype values = single.indexOf(QLatin1String("VALUES"), 0, Qt::CaseInsensitive);
    const QString head = single.left(values + 6);
    const QString row = single.mid(values + 6).trimmed();
    static const QRegularExpression parameter(QStringLiteral(":(\\w+)"));
    QStringList all;
    // replace works in place, so each turn starts from a fresh copy of row. For two rows, "(:a,
    // :b)" becomes "(:a_0, :b_0), (:a_1, :b_1)".
    for (int r = 0; r < rows; ++r)
        all << QString(row).replace(parameter, QStringLiteral(":\\1_%1").arg(r));
    return *texts.insert(rows, head + u' ' + all.join(QStringLiteral(", ")));
}

// Takes just the names of the row; the caller appends the values from the same list in the same
// order, which keeps column, marker and value aligned.
QString subsidyInsert(const QList<std::pair<const char*, Variant>>& row) {
    QStringList names;
    QStringList markers;
    for (const auto& [name, value] : row) {
        names << QLatin1String(name);
        markers << u':' + QLatin1String(name);
    }
    return QStringLiteral("INSERT INTO NM_NOVED (%1) VALUES (%2)")
        .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
}

// Keeps a null apart from 0. The difference matters later: an increase counts a null as 0, while
// replacing the days treats it as different from any number.
std::optional<double> number(const Variant& v) {
    return v.isEmptyOrNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

} // namespace

// ---- RunReads ----

int16_t RunReads::textIndex(const QString& text) {
    // A linear search is enough for the few distinct texts. Entries are never removed or moved, so
    // an index handed out once stays valid in the contracts that hold it.
    qsizetype at = m_texts.indexOf(text);
    if (at < 0) {
        at = m_texts.size();
        m_texts << text;
    }
    return int16_t(at);
}

// Loads the contracts through a row receiver and then sorts them, which the binary search in
// contract depends on. A company without contracts also counts as read, so its empty result is not
// asked for again.
void RunReads::read(DataServer& server) {
    // Each row kept compactly as it arrives: the company's whole result is never held.
    struct Keeper : RowReceiver {
        RunReads& reads;
        // The position of each column in the result and the type its values are converted to.
        // columns has to fill them before row uses them as indexes.
        std::pair<int, FieldType> employee, number, state, hired, ends, type, initials, scheme;
        explicit Keeper(RunReads& r)
            : reads(r) {}
        void columns(const QVector<ColumnInfo>& columns) override {
            // The columns as QryNmContr declares them.
            const auto column = [&](const char* name, FieldType fieldType) {
                // Looking the position up by name frees the code from the order of the SELECT
                // list. A missing column ends the read here instead of being used as index -1.
                const int at = columnIndex(columns, QString::fromLatin1(name));
                if (at < 0)
                    throw Exception(
                        QStringLiteral("La lectura de los contratos no trajo la columna %1")
                            .arg(QLatin1String(name)));
                return std::make_pair(at, fieldType);
            };
            employee = column("COD_EMPL", FieldType::Float);
            number = column("NRO_CONT", FieldType::FixedChar);
            state = column("IND_ACTI", FieldType::FixedChar);
            hired = column("FEC_INGR", FieldType::DateTime);
            ends = column("FEC_VENC", FieldType::DateTime);
            type = column("CAL_NORM", FieldType::SmallInt);
            initials = column("INI_CALN", FieldType::FixedChar);
            scheme = column("COD_PARE", FieldType::SmallInt);
        }
        void row(QVector<Variant>&& row) override {
            // As the fields read them: a null is 0, day 0 or empty text.
            const auto value = [&](const std::pair<int, FieldType>& c) {
                return convertToFieldType(row[c.first], c.second);
            };
            const auto whole = [&](const std::pair<int, FieldType>& c) {
                const Variant v = value(c);
                return v.isEmptyOrNull() ? int16_t(0) : int16_t(v.toInt());
            };
            const auto day = [&](const std::pair<int, FieldType>& c) {
                const Variant v = value(c);
                return v.isEmptyOrNull() ? TDateTime(0) : v.toDateTime();
            };
            const Variant code = value(employee);
            // contract trims the number it searches for in the same way; if one side kept its
            // trailing blanks, equal numbers would not match.
            const QString text = trimRight(value(number).toString());
            // The number's start is the length of m_numbers before its own text is added. After
            // "12" and "345" the next number starts at 5, so the append has to come after this
            // entry is built.
            reads.m_contracts.push_back(
                {code.isEmptyOrNull() ? 0.0 : code.toDouble(), int32_t(reads.m_numbers.size()),
                 int16_t(text.size()), reads.textIndex(value(state).toString()), day(hired),
                 day(ends), whole(type), reads.textIndex(value(initials).toString()),
                 whole(scheme)});
            reads.m_numbers += text;
        }
    };
    Keeper keeper(*this);
    server.readBatchInto({QString::fromLatin1(kContracts), {Variant(application().companyCode())}},
                         keeper);
    // The table lives as long as the run's reads, so the spare capacity left by growing row by row
    // is given back.
    m_contracts.shrink_to_fit();
    // Must stay the same order that lower_bound uses in contract. Numbers compare as text, so for
    // one employee "10" comes before "9".
    std::sort(m_contracts.begin(), m_contracts.end(), [this](const Contract& a, const Contract& b) {
        return a.employee != b.employee ? a.employee < b.employee : numberOf(a) < numberOf(b);
    });
    m_read = true;
}

// The first call reads the whole company; later ones just search in memory. The employee code is
// compared exactly, and the contract number without its trailing blanks.
ContractRow RunReads::contract(DataServer& server, double employee, const QString& contract) {
    if (!m_read)
        read(server);
    const QString number = trimRight(contract);
    const auto it = std::lower_bound(
        m_contracts.begin(), m_contracts.end(), number, [&](const Contract& c, const QString& n) {
            return c.employee != employee ? c.employee < employee : numberOf(c) < n;
        });
    // lower_bound gives the first contract that is not before the one sought, which may be another
    // one. With employees 5 and 7 kept, a search for 6 lands on 7, and this check turns it into an
    // empty row.
    if (it == m_contracts.end() || it->employee != employee || numberOf(*it) != number)
        return {};
    return {
        m_texts[it->state], it->hired, it->ends, it->calendarType, m_texts[it->calendarInitials],
        it->periodScheme};
}

// ---- WorkingSet ----

WorkingSet::WorkingSet(TDtmNmDphdn& module, DataServer& server, RunReads& reads,
                       ContractRow contract)
    : m_module(module)
    , m_server(server)
    , m_reads(reads)
    , m_contract(std::move(contract)) {}

// Borrows the SQL text of the dataset without opening it. The values must come in the order in
// which that text expects its parameters.
BatchStatement WorkingSet::statementOf(const SClientDataSet& dataset,
                                       std::vector<Variant> values) const {
    return {dataset.commandText(), QVector<Variant>(values.begin(), values.end())};
}

// Closing first drops the rows of an earlier teacher or key before the dataset takes over the new
// packet.
void WorkingSet::openFrom(SClientDataSet& dataset, DataPacket packet) {
    dataset.close();
    dataset.openFrom(std::move(packet));
}

// The order of the batch matters: both deletions stand before the reads of the novelties and of
// the highest numbers, so that rows being deleted are neither found nor counted. The results are
// then picked by position (1 the timetable, 3 the novelties, 4 the highest numbers), so adding or
// moving a statement means changing those indexes too.
void WorkingSet::begin(const BatchStatement& subsidyDeletion, const BatchStatement& hourDeletion,
                       TDateTime windowEnd, TDateTime windowStart, TDateTime paid,
                       TDateTime processDate) {
    const Dataset& teacher = *m_module.QryNmDhodo;
    const Variant company(application().companyCode());
    const Variant employee(teacher.fieldByName(QStringLiteral("COD_EMPL")).asFloat());
    const Variant contract(teacher.fieldByName(QStringLiteral("NRO_CONT")).asString());
    // Remembered so that lines can refuse a request for another window than the one read here.
    m_windowEnd = windowEnd;
    m_windowStart = windowStart;
    const QVector<BatchResult> read = m_server.runBatch({
        subsidyDeletion,
        statementOf(*m_module.QryNmDdhod,
                    {company, employee, contract, Variant::fromDate(windowEnd),
                     Variant::fromDate(windowStart)}),
        hourDeletion,
        {QString::fromLatin1(kNoveltiesAtDates),
         {company, employee, contract, Variant::fromDate(paid), Variant::fromDate(processDate)}},
        {QString::fromLatin1(kHighestPerConcept), {company, employee, contract}},
    });

    openFrom(*m_module.QryNmDdhod, read[1].rows);
    // Reads from the open dataset, so it has to follow openFrom.
    m_lines = timetableLines(*m_module.QryNmDdhod);

    const DataPacket& novelties = read[3].rows;
    // Columns are taken by their position in kNoveltiesAtDates, from 0 for nro_cont to 7 for
    // val_cuot. The rows keep their order by sequence number, which decides which one find
    // returns.
    for (const QVector<Variant>& row : novelties.rows) {
        Stored s;
        s.contract = row[0].isEmptyOrNull() ? QVariant() : QVariant(row[0].toString());
        s.conceptCode = int16_t(row[1].toInt());
        s.sequence = int16_t(row[2].toInt());
        s.paid = row[3].toDateTime();
        // A null centre leaves the optional empty and so equals a key without a centre; storing 0
        // would make it a centre of its own.
        if (!row[4].isEmptyOrNull())
            s.costCentre = int16_t(row[4].toInt());
        s.observation = row[5].isEmptyOrNull() ? QString() : trimRight(row[5].toString());
        s.quantity = number(row[6]);
        s.value = number(row[7]);
        m_novelties.push_back(std::move(s));
    }
    // A conceptCode without novelties gets no entry here, and nextSequence then starts from 0 for
    // it.
    for (const QVector<Variant>& row : read[4].rows.rows)
        if (!row[1].isEmptyOrNull())
            m_highest[int16_t(row[0].toInt())] = row[1].toInt();
}

// The deletion itself went with begin, so the text and values are ignored and only its statement
// is counted.
void WorkingSet::deleteEarlier(const QString&, const std::vector<Variant>&) {
    m_server.standIn(1); // sent with the first reads
}

// The stored lines belong to one window. Asking for another is an error of the caller, and
// answering it with these lines would give wrong hours without a sign.
const std::vector<TimetableLine>& WorkingSet::lines(TDateTime windowEnd, TDateTime windowStart) {
    if (windowEnd != m_windowEnd || windowStart != m_windowStart)
        throw Exception(QStringLiteral("Las líneas del horario se leyeron para otra ventana"),
                        ErrorKind::InvalidOperation);
    m_server.standIn(1);
    return m_lines;
}

// The statement is counted on a cache hit too, because step by step each call would have sent its
// own read. The key holds the initials without trailing blanks, so "AB" and "AB " share one entry.
const std::unordered_set<double>& WorkingSet::workingDays(int16_t type, const QString& initials,
                                                          TDateTime windowEnd,
                                                          TDateTime windowStart) {
    m_server.standIn(1);
    const RunReads::CalendarKey key{type, trimRight(initials), windowEnd, windowStart};
    auto it = m_reads.workingDays.find(key);
    if (it == m_reads.workingDays.end()) {
        SClientDataSet& calendar = *m_module.QryGnCalen;
        const QVector<BatchResult> read = m_server.runBatch({statementOf(
            calendar, {Variant(application().companyCode()), Variant(type), Variant(initials),
                       Variant::fromDate(windowEnd), Variant::fromDate(windowStart)})});
        openFrom(calendar, read.first().rows);
        // The days are copied into the map before the dataset closes. References into a std::map
        // survive later insertions, so the one returned stays valid while other calendars are
        // added.
        it = m_reads.workingDays.emplace(key, workingDaysOf(calendar)).first;
        calendar.close();
    }
    return it->second;
}

// Periods are kept per exact day: two days of the same period cause two reads and two entries,
// while teachers asking for the same scheme and day share one.
std::pair<TDateTime, TDateTime> WorkingSet::period(int16_t scheme, TDateTime day) {
    m_server.standIn(1);
    const auto key = std::make_pair(scheme, day);
    auto it = m_reads.periods.find(key);
    if (it == m_reads.periods.end()) {
        SClientDataSet& period = *m_module.QryNmPerio;
        const QVector<BatchResult> read =
            m_server.runBatch({statementOf(period, {Variant(application().companyCode()),
                                                    Variant(scheme), Variant::fromDate(day)})});
        openFrom(period, read.first().rows);
        it = m_reads.periods.emplace(key, periodOf(period)).first;
        period.close();
    }
    return it->second;
}

// One read per category in the whole run; the value obtained first serves all later teachers.
double WorkingSet::hourValue(int16_t category) {
    m_server.standIn(1);
    auto it = m_reads.hourValues.find(category);
    if (it == m_reads.hourValues.end()) {
        SClientDataSet& value = *m_module.QryNmDcado;
        const QVector<BatchResult> read = m_server.runBatch(
            {statementOf(value, {Variant(application().companyCode()), Variant(category)})});
        openFrom(value, read.first().rows);
        it = m_reads.hourValues.emplace(category, hourValueOf(value)).first;
        value.close();
    }
    return it->second;
}

// Returns the first match and leaves its index in m_found, or -1 when there is none. Rows read
// come first, by sequence number, and those added by the steps follow, so of two equal rows
// numbered 3 and 5 it takes 3. An index is kept instead of a pointer because the vector may move
// its elements when it grows.
bool WorkingSet::find(const NoveltyKey& key) {
    // As the lookup's "=" compares: texts without regard to trailing blanks, a null centre
    // equal to none.
    const QString observation = trimRight(key.observation);
    m_found = -1;
    for (size_t i = 0; i < m_novelties.size(); ++i) {
        const Stored& s = m_novelties[i];
        // All of them are the teacher's, of its contract.
        if (s.conceptCode == key.conceptCode && s.paid == key.paid &&
            s.costCentre == key.costCentre && s.observation == observation) {
            m_found = int(i);
            return true;
        }
    }
    return false;
}

// Novelties added earlier for this teacher are found as well, so a second one with the same key
// can raise the first although neither has reached the database.
bool WorkingSet::findHourNovelty(const NoveltyKey& key) {
    m_server.standIn(1);
    return find(key);
}

// The lookup in m_highest creates a 0 for a conceptCode without rows. Nothing is reserved here:
// the number counts as used once an insert records it, so two calls without an insert between them
// start from the same number.
int16_t WorkingSet::nextSequence(int16_t conceptCode) {
    m_server.standIn(1);
    const Dataset& teacher = *m_module.QryNmDhodo;
    return TDtmNmDphdn::sequenceAfter(
        m_highest[conceptCode], teacher.fieldByName(QStringLiteral("COD_EMPL")).asFloat(),
        teacher.fieldByName(QStringLiteral("NRO_CONT")).asString(), conceptCode);
}

// Keeps the novelty twice: in m_inserts for writing and in m_novelties for later lookups.
// Recording the sequence number makes the next nextSequence continue after it.
void WorkingSet::insertHourNovelty(const HourNovelty& novelty, int16_t sequence) {
    m_server.standIn(1);
    m_highest[novelty.key.conceptCode] = sequence;
    Stored s;
    s.conceptCode = novelty.key.conceptCode;
    s.sequence = sequence;
    s.paid = novelty.key.paid;
    s.costCentre = novelty.key.costCentre;
    s.observation = trimRight(novelty.key.observation);
    s.quantity = novelty.quantity;
    s.value = novelty.value;
    // Taken before the pair is appended, so it is that pair's index: the third insert gets 2.
    s.inserted = int(m_inserts.size());
    m_inserts.emplace_back(novelty, sequence);
    m_novelties.push_back(std::move(s));
}

// Needs a successful lookup just before it, since it changes the row at m_found and ignores its
// key argument. Nulls count as 0, and the amounts before the increase are returned: a quantity of
// 4 raised by 2 is stored as 6 and 4 comes back.
std::pair<double, double> WorkingSet::increaseHourNovelty(const NoveltyKey&, double quantity,
                                                          double value) {
    // QryActNmNoved's read and its post.
    m_server.standIn(1);
    m_server.standIn(m_server.statementsOfRowWrite(QStringLiteral("DtsPActNmNoved"),
                                                   RowUpdate::Kind::Modify, false));
    Stored& s = m_novelties[size_t(m_found)];
    const std::pair<double, double> before{s.quantity.value_or(0), s.value.value_or(0)};
    s.quantity = before.first + quantity;
    s.value = before.second + value;
    // A novelty still waiting to be inserted gets the new totals in its pending insert, so one
    // statement writes it complete. A row of the database is marked instead, and finish updates
    // it.
    if (s.inserted >= 0) {
        m_inserts[size_t(s.inserted)].first.quantity = *s.quantity;
        m_inserts[size_t(s.inserted)].first.value = *s.value;
    } else {
        s.changed = Stored::Change::QuantityAndValue;
    }
    return before;
}

// The set refuses a day it already holds, so the result is true only the first time. Employee and
// contract play no part, because the whole set belongs to one teacher.
bool WorkingSet::addSubsidyDay(double, const QString&, TDateTime day) {
    return m_days.insert(day).second;
}

// Shares m_found with the hour lookup: whichever ran last decides the row that the next change
// touches.
bool WorkingSet::findSubsidyNovelty(const NoveltyKey& key) {
    m_server.standIn(1);
    return find(key);
}

// Relies on the row left by findSubsidyNovelty. With 12 stored, 12 days change nothing and count
// no statements, while 13 days, or a null quantity, count those of a modified row.
void WorkingSet::replaceSubsidyDays(const NoveltyKey&, double days) {
    Stored& s = m_novelties[size_t(m_found)];
    // The post stores nothing when the quantity stays.
    const bool changes = !s.quantity || *s.quantity != days;
    const uint64_t statements = m_server.statementsOfRowWrite(QStringLiteral("DtsPNmNoved"),
                                                              RowUpdate::Kind::Modify, false);
    m_server.standIn(changes ? statements : 0);
    if (!changes)
        return;
    s.quantity = days;
    // A row already marked for both columns keeps that mark: its statement writes the new quantity
    // too, and lowering the mark would lose the raised value.
    if (s.changed == Stored::Change::None)
        s.changed = Stored::Change::Quantity;
}

// Holds a single subsidy novelty, and a second call would replace the first. It does not join
// m_novelties, so later lookups do not see it.
void WorkingSet::insertSubsidyNovelty(const NoveltyKey& key, int16_t sequence, double days,
                                      const QString& user) {
    m_server.standIn(m_server.statementsOfRowWrite(QStringLiteral("DtsPNmNoved"),
                                                   RowUpdate::Kind::Insert, true));
    m_highest[key.conceptCode] = sequence;
    m_subsidyInsert = std::make_tuple(key, sequence, days, user);
}

void WorkingSet::finish() {
    QVector<BatchStatement> inserts;
    const QString single = m_module.QryInsNmNoved->commandText();
    // Splits the inserts into the largest blocks that fit: 45 rows go as 32, 8, 4 and 1. The
    // halving stops at 1 at the latest, since at least one row remains whenever the loop runs.
    for (size_t first = 0, rows = 0; first < m_inserts.size(); first += rows) {
        rows = kMostRowsPerInsert;
        while (rows > m_inserts.size() - first)
            rows /= 2;
        BatchStatement insert{insertOfRows(single, int(rows)), {}};
        // Values are appended row after row, matching the parameters that insertOfRows numbers _0,
        // _1 and so on.
        for (size_t r = first; r < first + rows; ++r)
            for (Variant& v :
                 TDtmNmDphdn::hourNoveltyValues(m_inserts[r].first, m_inserts[r].second))
                insert.values.append(std::move(v));
        inserts.append(std::move(insert));
    }
    if (m_subsidyInsert) {
        const auto& [key, sequence, days, user] = *m_subsidyInsert;
        // Both the statement's names and its values come from this one list, so they cannot get
        // out of step.
        const auto row = TDtmNmDphdn::subsidyNoveltyRow(key, sequence, days, user);
        BatchStatement insert{subsidyInsert(row), {}};
        for (const auto& [name, value] : row)
            insert.values.append(value);
        inserts.append(std::move(insert));
    }

    QVector<BatchStatement> changes;
    const Dataset& teacher = *m_module.QryNmDhodo;
    const Variant company(application().companyCode());
    const Variant employee(teacher.fieldByName(QStringLiteral("COD_EMPL")).asFloat());
    // An amount that is still unknown goes back as null and not as 0.
    const auto orNull = [](const std::optional<double>& v) {
        return v ? Variant(*v) : Variant::null();
    };
    for (const Stored& s : m_novelties) {
        if (s.changed == Stored::Change::None)
            continue;
        const Variant contract =
            s.contract.isNull() ? Variant::null() : Variant(s.contract.toString());
        if (s.changed == Stored::Change::Quantity)
            changes.append({QString::fromLatin1(kReplaceQuantity),
                            {orNull(s.quantity), company, employee, contract,
                             Variant(s.conceptCode), Variant(s.sequence)}});
        else
            changes.append({QString::fromLatin1(kIncrease),
                            {orNull(s.quantity), orNull(s.value), company, employee, contract,
                             Variant(s.conceptCode), Variant(s.sequence)}});
    }
    // With no updates there is no row count to check before the end, so the inserts are handed
    // over together with the finishing of the item.
    if (changes.isEmpty()) {
        m_server.finishItem(inserts);
        return;
    }
    // A changed row must still be there: that is seen before the teacher is committed.
    const QVector<BatchResult> written = m_server.runBatch(inserts + changes);
    // Results come in the order sent, so the updates start after the inserts: with 3 inserts and 2
    // updates, results 3 and 4 are checked. Any count other than 1 throws before the item is
    // finished.
    for (qsizetype i = inserts.size(); i < written.size(); ++i)
        if (written[i].affected != 1)
            throw DatabaseError(QStringLiteral("No se encontró la fila en NM_NOVED: otro usuario "
                                               "pudo cambiarla o borrarla"));
    // The inserts have already gone with the batch above; passing them again would write them
    // twice.
    m_server.finishItem({});
}

} // namespace varnel
