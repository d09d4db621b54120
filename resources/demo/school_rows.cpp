/*
 * Turns typed rows into multi-row INSERT statements with bound values. Each add overload pairs a
 * table's columns with the row's values and passes them to SchoolRows::send, which appends the
 * audit columns, picks the Inserter for that table and column list, and hands it the row. The
 * Inserter collects rows until a statement is full or a flush sends a shorter one. When batching,
 * order is kept within a table but not between tables, and the writer must be flushed before its
 * rows are read or committed.
 */
#include "school_rows.h"

#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace varnel {

namespace {

// Keeps a statement's bound values under SQLite's oldest limit.
constexpr int kValuesPerStatement = 990;

template <class T> QVariant orNull(const std::optional<T>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// Multi-row INSERTs of one table and column list, each text prepared once and reused. Names
// are ours; every value is bound.
class SchoolRows::Inserter {
public:
    Inserter(QSqlDatabase& db, QString table, QStringList columns, int rowsPerStatement,
             const QString& context)
        : m_db(db)
        , m_table(std::move(table))
        , m_columns(std::move(columns))
        , m_rowsPerStatement(rowsPerStatement)
        , m_context(context)
        , m_full(db) {
        prepare(m_full, m_rowsPerStatement);
        m_pending.reserve(m_rowsPerStatement * m_columns.size());
    }

    const QString& table() const { return m_table; }

    // Values lie flat in m_pending, row after row, so a value's index is also that of its
    // placeholder. A row must have exactly one value per column: a missing one would shift all
    // that follow it in the batch.
    void add(const QVariantList& values) {
        Q_ASSERT(values.size() == m_columns.size());
        m_pending.append(values);
        if (m_pending.size() == m_rowsPerStatement * m_columns.size())
            send(m_full);
    }

    // The remainder is shorter than m_full's text allows, so it gets a statement of its own size,
    // prepared for this one use. Zero rows would leave VALUES without a list, hence the early
    // return.
    void flush() {
        if (m_pending.isEmpty())
            return;
        QSqlQuery rest(m_db);
        prepare(rest, int(m_pending.size() / m_columns.size()));
        send(rest);
    }

private:
    // Two columns and three rows give "(?,?),(?,?),(?,?)" after VALUES. The row count is part of
    // the text, so the statement can only be run with that many rows.
    void prepare(QSqlQuery& query, int rowCount) {
        const QString row =
            u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                .arg(m_table, m_columns.join(u','), QStringList(rowCount, row).join(u','));
        if (!query.prepare(sql))
            throw DatabaseError(
                QStringLiteral("%1, %2: %3").arg(m_context, m_table, query.lastError().text()));
    }

    void send(QSqlQuery& query) {
        for (int i = 0; i < m_pending.size(); ++i)
            query.bindValue(i, m_pending[i]);
        // The number in the message is the last row sent before this statement: with 58 rows per
        // statement, "after row 116" places the refused row among 117 to 174.
        if (!query.exec())
            throw DatabaseError(QStringLiteral("%1, %2 after row %3: %4")
                                    .arg(m_context, m_table)
                                    .arg(m_sent)
                                    .arg(query.lastError().text().trimmed()));
        m_sent += int(m_pending.size() / m_columns.size());
        m_pending.clear();
    }

    QSqlDatabase& m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QString m_context;
    QSqlQuery m_full;
    QVariantList m_pending;
    // Rows sent by this Inserter, not the table's total when the table is written with several
    // column lists.
    int m_sent = 0;
};

SchoolRows::SchoolRows(QSqlDatabase& db, const SqlDialect& dialect, std::optional<RowStamp> stamp,
                       Sending sending, QString context)
    : m_db(db)
    , m_dialect(dialect)
    , m_stamp(std::move(stamp))
    , m_sending(sending)
    , m_context(std::move(context)) {
    // Converted once, so stamped rows all carry the same value; read from m_stamp because the
    // parameter has been moved from.
    if (m_stamp)
        m_stampValue = dialect.bindDateTime(fromQDateTime(m_stamp->at));
}

// Defaulted here, where Inserter is complete, as unique_ptr needs that to delete it. Rows still
// waiting are dropped, not sent.
SchoolRows::~SchoolRows() = default;

// Converts each day once and keeps the result by Julian day. The reference points into the hash,
// whose entries may move when a new day is inserted, so copy the value before the next call, as
// the brace lists in the add overloads do.
const QVariant& SchoolRows::date(const QDate& d) {
    auto it = m_dates.find(d.toJulianDay());
    if (it == m_dates.end())
        it = m_dates.insert(d.toJulianDay(), m_dialect.bindDateTime(fromQDate(d)));
    return *it;
}

// Keyed by table and ordered column list, because a change in either needs another statement text.
// The reference stays valid as m_inserters grows, since the vector moves only the pointers.
SchoolRows::Inserter& SchoolRows::inserter(const QString& table, const QStringList& columns) {
    const QString shape = table + u'(' + columns.join(u',') + u')';
    if (Inserter* known = m_byShape.value(shape))
        return *known;
    // As many rows as fit under the value limit: 17 columns give 990 / 17 = 58 rows, or 986
    // values. One row per statement is what makes AtOnce immediate, and the max keeps a very wide
    // table from getting zero rows.
    const int rowsPerStatement =
        m_sending == Sending::AtOnce ? 1 : std::max(1, kValuesPerStatement / int(columns.size()));
    m_inserters.push_back(
        std::make_unique<Inserter>(m_db, table, columns, rowsPerStatement, m_context));
    m_byShape.insert(shape, m_inserters.back().get());
    return *m_inserters.back();
}

// `values` must follow the order of `columns`. Switching column lists within a table sends a
// part-filled batch through a newly prepared statement, so rows of one kind are best added
// together.
void SchoolRows::send(const QString& table, const QStringList& columns, QVariantList values) {
    QStringList all = columns;
    if (m_stamp) {
        all << QStringLiteral("ACT_USUA") << QStringLiteral("ACT_HORA")
            << QStringLiteral("ACT_ESTA");
        values << m_stamp->user << m_stampValue << QStringLiteral("A");
    }
    Inserter& target = inserter(table, all);
    // The rows of another column list of the same table go first: the database numbers a
    // table's rows in the order they were added.
    for (const auto& other : m_inserters)
        if (other.get() != &target && other->table() == table)
            other->flush();
    target.add(values);
    // Counted once the add has returned, so rows still waiting in a batch are included, but a row
    // whose add throws is not.
    ++m_rows[table];
}

// Stamped like the typed rows, so `columns` must leave out the ACT_ columns when the writer has a
// stamp.
void SchoolRows::add(const QString& table, const QStringList& columns, QVariantList values) {
    send(table, columns, std::move(values));
}

// The order of the Inserters can't disturb a table's row order, because send leaves at most one
// Inserter per table with rows waiting.
void SchoolRows::flush() {
    for (const auto& inserter : m_inserters)
        inserter->flush();
}

// A table without rows answers 0; the name is matched by case.
int SchoolRows::rows(const QString& table) const {
    return m_rows.value(table);
}

void SchoolRows::add(const CompanyRow& r) {
    send(QStringLiteral("GN_EMPRE"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
          QStringLiteral("PAI_EMPR"), QStringLiteral("BMP_REPO")},
         {r.code, r.name, r.taxId, r.country, r.logo.isEmpty() ? QVariant() : QVariant(r.logo)});
}

void SchoolRows::add(const PayrollParametersRow& r) {
    send(QStringLiteral("NM_PARCO"), {QStringLiteral("COD_EMPR"), QStringLiteral("COD_TRAN")},
         {r.company, r.transportConcept});
}

void SchoolRows::add(const ProgramRow& r) {
    send(QStringLiteral("GN_PROGR"), {QStringLiteral("COD_PROG"), QStringLiteral("NOM_PROG")},
         {r.code, r.name});
}

void SchoolRows::add(const CategoryRow& r) {
    send(QStringLiteral("NM_DCADO"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CADO"), QStringLiteral("NOM_CADO"),
          QStringLiteral("VAL_CADO")},
         {r.company, r.code, orNull(r.name), r.hourValue});
}

void SchoolRows::add(const ProcessGroupRow& r) {
    send(QStringLiteral("NM_GPROT"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_GPRO"), QStringLiteral("NOM_GPRO"),
          QStringLiteral("CAL_NORM"), QStringLiteral("INI_CALN"), QStringLiteral("COD_PARE")},
         {r.company, r.code, orNull(r.name), r.calendar, r.calendarInitials, r.periods});
}

void SchoolRows::add(const CalendarDayRow& r) {
    send(QStringLiteral("GN_CALEN"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_TIPC"), QStringLiteral("INI_TIPC"),
          QStringLiteral("FEC_CALE"), QStringLiteral("TIP_DIAS"), QStringLiteral("IND_LABO")},
         {r.company, r.calendar, r.initials, date(r.day), r.kind,
          r.working ? QStringLiteral("S") : QStringLiteral("N")});
}

void SchoolRows::add(const PayrollWeekRow& r) {
    send(QStringLiteral("NM_SEMHN"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("ANO_PERI"), QStringLiteral("MES_PERI"),
          QStringLiteral("FEC_INIC"), QStringLiteral("FEC_FINA")},
         {r.company, r.year, r.month, date(r.from), date(r.to)});
}

void SchoolRows::add(const PayrollPeriodRow& r) {
    send(QStringLiteral("NM_PERIO"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PARE"), QStringLiteral("FEC_DESD"),
          QStringLiteral("FEC_HAST")},
         {r.company, r.periods, date(r.from), date(r.to)});
}

void SchoolRows::add(const EmployeeRow& r) {
    send(QStringLiteral("BI_EMPLE"),
         {QStringLiteral("cod_empr"), QStringLiteral("cod_empl"), QStringLiteral("nom_empl"),
          QStringLiteral("ape_empl")},
         {r.company, r.id, r.givenNames, r.surnames});
}

// The optional `left` goes through date() instead of orNull, which would bind a bare QDate and not
// the dialect's form.
void SchoolRows::add(const ContractRow& r) {
    send(QStringLiteral("NM_CONTR"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
          QStringLiteral("IND_ACTI"), QStringLiteral("FEC_INGR"), QStringLiteral("FEC_VENC"),
          QStringLiteral("FEC_DEJA"), QStringLiteral("COD_GPRO")},
         {r.company, r.id, r.number, r.indicator, date(r.start), date(r.end),
          r.left ? date(*r.left) : QVariant(), r.group});
}

void SchoolRows::add(const AssignmentRow& r) {
    send(QStringLiteral("NM_DHODO"),
         {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
          QStringLiteral("COD_CARG"), QStringLiteral("COD_CCOS"), QStringLiteral("COD_TNOM"),
          QStringLiteral("PER_ACAD"), QStringLiteral("FEC_VENC"), QStringLiteral("COD_CADO"),
          QStringLiteral("HOR_SEMA"), QStringLiteral("SUE_BASI"), QStringLiteral("IND_ACTI")},
         {r.company, r.id, r.contract, orNull(r.position), r.costCentre, orNull(r.payrollType),
          orNull(r.academicPeriod), r.ends ? date(*r.ends) : QVariant(), r.category,
          orNull(r.weeklyHours), orNull(r.salary), r.indicator});
}

void SchoolRows::add(const TimetableLineRow& r) {
    QStringList columns = {
        QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
        QStringLiteral("COD_COGN"), QStringLiteral("INT_DIUR"), QStringLiteral("INT_NOCT"),
        QStringLiteral("COD_CCOS"), QStringLiteral("COD_ASIG"), QStringLiteral("COD_GRUP"),
        QStringLiteral("FEC_INIC"), QStringLiteral("FEC_FINA"), QStringLiteral("DIA_SEMA"),
        QStringLiteral("POR_CENT"), QStringLiteral("COD_FRAN")};
    QVariantList values = {r.company,
                           r.id,
                           r.contract,
                           orNull(r.conceptCode),
                           orNull(r.dayHours),
                           orNull(r.nightHours),
                           r.costCentre,
                           orNull(r.subject),
                           r.group,
                           date(r.from),
                           date(r.to),
                           r.weekday,
                           r.percent,
                           r.franchise};
    // RMT_HORA is left out, not sent as null, when there is no key. Lines with and without one
    // therefore go through two Inserters, which send keeps in the order added.
    if (r.key) {
        columns << QStringLiteral("RMT_HORA");
        values << *r.key;
    }
    send(QStringLiteral("NM_DDHOD"), columns, std::move(values));
}

// The row type carries no number, so rmt_nove goes as 0. The "V" and the zeros of val_tota and
// sal_nove are the same for every novelty.
void SchoolRows::add(const NoveltyRow& r) {
    send(QStringLiteral("NM_NOVED"),
         {QStringLiteral("cod_empr"), QStringLiteral("rmt_nove"), QStringLiteral("cod_empl"),
          QStringLiteral("nro_cont"), QStringLiteral("cod_conc"), QStringLiteral("sec_conc"),
          QStringLiteral("fec_pago"), QStringLiteral("fec_real"), QStringLiteral("tip_nove"),
          QStringLiteral("can_nove"), QStringLiteral("val_cuot"), QStringLiteral("val_tota"),
          QStringLiteral("sal_nove"), QStringLiteral("cod_ccos"), QStringLiteral("obs_erva"),
          QStringLiteral("est_nove")},
         {r.company, 0, r.id, r.contract, r.conceptCode, r.sequence, date(r.paid), date(r.paid),
          QStringLiteral("V"), r.quantity, r.value, 0, 0, r.costCentre, r.observation, r.state});
}

} // namespace varnel
