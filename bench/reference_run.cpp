#include "reference_run.h"

#include "host/data/sql_statement.h"
#include "host/runtime/exception.h"
#include "resources/demo/load_school.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <algorithm>

namespace varnel::bench {

namespace {

// The dialects differ here only in a few words, the dialect's named expressions: the larger
// and smaller of several values, a day's weekday (1 Monday to 7 Sunday), the whole part of a
// number, a percentage rounded half away from zero, the value of a group's first row, the day
// count's 0 and the type of a date-time column.
// Each lookup of the novelty table takes every value of its index from one table (the
// teacher's, or the key's), so that PostgreSQL's planner reaches the rows by the whole index
// and upper-cases no observation it need not; a CROSS JOIN keeps SQLite's order, from the few
// teachers or lines to the many novelties.
const char* const kStatements[][2] = {
    {"parameters",
     "CREATE TEMPORARY TABLE ref_params (c INTEGER, p {DATETIME}, pd {DATETIME}, m {DATETIME}, "
     "validate INTEGER, weeks DOUBLE PRECISION, subsidy INTEGER, usr VARCHAR(8), stamp "
     "{DATETIME}, ws {DATETIME}, we {DATETIME}, s1 {DATETIME}, s2 {DATETIME}, tran INTEGER)"},
    {"parameter values",
     "INSERT INTO ref_params (c, p, pd, m, validate, weeks, subsidy, usr, stamp) VALUES "
     "(:company, :process, :processDay, :monthStart, :validate, :weeks, :subsidy, :user, "
     ":stamp)"},
    // The month's payroll weeks (day 0 when it has none) and the window the run reads: those
    // weeks with the week validation, the month up to the process date without.
    {"window",
     R"sql(UPDATE ref_params SET
  s1 = COALESCE((SELECT MIN(w.FEC_INIC) FROM NM_SEMHN w WHERE w.COD_EMPR = ref_params.c
                 AND w.ANO_PERI = :year AND w.MES_PERI = :month), {DAY0}),
  s2 = COALESCE((SELECT MAX(w.FEC_FINA) FROM NM_SEMHN w WHERE w.COD_EMPR = ref_params.c
                 AND w.ANO_PERI = :year AND w.MES_PERI = :month), {DAY0}),
  tran = COALESCE((SELECT MIN(COD_TRAN) FROM NM_PARCO WHERE COD_EMPR = ref_params.c), 0))sql"},
    {"window ends", "UPDATE ref_params SET ws = CASE WHEN validate = 1 THEN s1 ELSE m END, "
                    "we = CASE WHEN validate = 1 THEN s2 ELSE p END"},
    {"statistics", "ANALYZE ref_params"},
    // The teachers processed, with the contract as the run reads it (contract and process
    // group together, or nothing) and the payment date.
    {"teachers",
     R"sql(CREATE TEMPORARY TABLE ref_teachers AS
SELECT r.c, r.tran, r.p, h.COD_EMPL AS emp, h.NRO_CONT AS cont, COALESCE(h.COD_CCOS, 0) AS ccos,
       COALESCE(h.COD_CADO, 0) AS cado,
       CASE WHEN h.FEC_VENC < r.p THEN h.FEC_VENC ELSE r.p END AS pay,
       CASE WHEN g.COD_GPRO IS NULL THEN {DAY0} ELSE COALESCE(c.FEC_INGR, {DAY0}) END AS hired,
       CASE WHEN g.COD_GPRO IS NULL THEN {DAY0} ELSE COALESCE(c.FEC_VENC, {DAY0}) END AS ends,
       g.CAL_NORM AS cal, g.INI_CALN AS ini, g.COD_PARE AS pare
FROM ref_params r
JOIN NM_DHODO h ON h.COD_EMPR = r.c
LEFT JOIN NM_CONTR c ON c.COD_EMPR = h.COD_EMPR AND c.COD_EMPL = h.COD_EMPL
                    AND c.NRO_CONT = h.NRO_CONT
LEFT JOIN NM_GPROT g ON g.COD_EMPR = c.COD_EMPR AND g.COD_GPRO = c.COD_GPRO
WHERE CASE WHEN g.COD_GPRO IS NULL THEN '' ELSE COALESCE(c.IND_ACTI, '') END NOT IN ('I', 'R')
  AND NOT (CASE WHEN h.FEC_VENC < r.p THEN h.FEC_VENC ELSE r.p END < r.m))sql"},
    {"statistics", "ANALYZE ref_teachers"},
    // The working days of the window, each with its weekday, computed once.
    {"days",
     R"sql(CREATE TEMPORARY TABLE ref_days AS
SELECT k.COD_TIPC AS cal, k.INI_TIPC AS ini, k.FEC_CALE AS day,
       CAST({WEEKDAY(k.FEC_CALE)} AS INTEGER) AS wd
FROM ref_params r
JOIN GN_CALEN k ON k.COD_EMPR = r.c AND k.FEC_CALE >= r.ws AND k.FEC_CALE <= r.we
WHERE k.IND_LABO = 'S')sql"},
    {"days index", "CREATE INDEX ref_days_key ON ref_days (cal, ini, wd, day)"},
    {"statistics", "ANALYZE ref_days"},
    // The lines read, each with the working days of the window on its weekday counted once,
    // their quantity and value; only the lines that pay, numbered in the order the run reads
    // them.
    {"lines",
     R"sql(CREATE TEMPORARY TABLE ref_paid AS
WITH counted AS MATERIALIZED (
  SELECT n.*, CASE WHEN n.validate = 1
                   THEN (SELECT COUNT(*) FROM ref_days k
                         WHERE k.cal = n.cal AND k.ini = n.ini AND k.wd = n.wd
                           AND k.day >= n.d0 AND k.day <= n.d1)
                   ELSE n.weeks END AS times
  FROM (SELECT t.emp, t.cont, t.pay, t.cal, t.ini, t.pare, t.hired, t.ends,
               COALESCE(l.COD_COGN, 0) AS conc, COALESCE(l.COD_CCOS, 0) AS ccos,
               COALESCE(l.COD_ASIG, '') AS asig, l.FEC_INIC AS f1, l.FEC_FINA AS f2,
               l.RMT_HORA AS rid, CAST(l.DIA_SEMA AS INTEGER) AS wd, l.POR_CENT AS pct,
               r.validate, r.weeks,
               {GREATEST(l.FEC_INIC, r.s1, t.hired)} AS d0,
               {LEAST(l.FEC_FINA, r.s2, t.ends)} AS d1,
               CASE WHEN l.INT_DIUR IS NULL AND l.INT_NOCT IS NULL THEN 1
                    ELSE COALESCE(l.INT_DIUR, 0) + COALESCE(l.INT_NOCT, 0) END AS mult,
               COALESCE(d.VAL_CADO, 0) AS hour
        FROM ref_params r CROSS JOIN ref_teachers t CROSS JOIN NM_DDHOD l
        LEFT JOIN NM_DCADO d ON d.COD_EMPR = t.c AND d.COD_CADO = t.cado
        WHERE l.COD_EMPR = t.c AND l.COD_EMPL = t.emp AND l.NRO_CONT = t.cont
          AND l.FEC_INIC <= r.we AND l.FEC_FINA >= r.ws AND l.COD_FRAN = 'A'
          AND NOT ((t.hired > l.FEC_INIC AND t.hired > l.FEC_FINA)
                   OR (t.ends < l.FEC_INIC AND t.ends < l.FEC_FINA))) n)
SELECT v.*, v.hour * v.q AS val, {ROUND(v.pct)} AS share,
       ROW_NUMBER() OVER (PARTITION BY v.emp, v.cont ORDER BY v.f1, v.f2, v.rid) AS ln
FROM (SELECT x.*, CASE WHEN x.h - {TRUNC(x.h)} = 0.5 THEN 2 * ROUND(x.h / 2)
                       ELSE ROUND(x.h) END AS q
      FROM (SELECT n.*, n.pct * (n.mult * n.times) / 100.0 AS h FROM counted n) x) v
WHERE v.pct * (v.hour * v.q) / 100.0 > 0)sql"},
    {"statistics", "ANALYZE ref_paid"},
    // The teacher's pending subsidy novelties up to the process date.
    {"subsidy deletion",
     R"sql(DELETE FROM NM_NOVED WHERE rmt_nove IN (
  SELECT n.rmt_nove FROM ref_teachers t CROSS JOIN NM_NOVED n
  WHERE n.cod_empr = t.c AND n.cod_empl = t.emp AND n.nro_cont = t.cont AND n.cod_conc = t.tran
    AND n.fec_pago <= t.p AND n.fec_real <= t.p AND n.tip_nove = 'V' AND n.est_nove = 'D'
    AND RTRIM(UPPER(n.obs_erva)) = 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE'))sql"},
    // The keys of this process's hour novelties that any line of the contract names.
    {"hour keys",
     R"sql(CREATE TEMPORARY TABLE ref_hour_keys AS
SELECT DISTINCT t.c, t.emp, t.cont, t.pay, COALESCE(d.COD_COGN, 0) AS conc,
       RTRIM(UPPER('Docentes - Asignatura ' || COALESCE(d.COD_ASIG, ''))) AS obs
FROM ref_teachers t CROSS JOIN NM_DDHOD d
WHERE d.COD_EMPR = t.c AND d.COD_EMPL = t.emp AND d.NRO_CONT = t.cont)sql"},
    {"statistics", "ANALYZE ref_hour_keys"},
    // Those of the payment date.
    {"hour deletion",
     R"sql(DELETE FROM NM_NOVED WHERE rmt_nove IN (
  SELECT n.rmt_nove FROM ref_hour_keys k CROSS JOIN NM_NOVED n
  WHERE n.cod_empr = k.c AND n.cod_empl = k.emp AND n.nro_cont = k.cont AND n.cod_conc = k.conc
    AND n.fec_pago = k.pay AND RTRIM(UPPER(n.obs_erva)) = k.obs))sql"},
    // The distinct working days with a paid class, in the payroll period and the contract.
    {"subsidy days",
     R"sql(CREATE TEMPORARY TABLE ref_subsidy AS
SELECT t.c, t.tran, t.p, t.emp, t.cont, t.ccos, COALESCE(s.days, 0) AS days
FROM ref_params r
JOIN ref_teachers t ON r.subsidy = 1
LEFT JOIN (SELECT p.emp, p.cont, COUNT(DISTINCT k.day) AS days
           FROM ref_params r CROSS JOIN ref_paid p CROSS JOIN NM_PERIO e CROSS JOIN ref_days k
           WHERE e.COD_EMPR = r.c AND e.COD_PARE = p.pare AND e.FEC_DESD <= r.pd
             AND e.FEC_HAST >= r.pd AND k.cal = p.cal AND k.ini = p.ini AND k.wd = p.wd
             AND k.day >= {GREATEST(e.FEC_DESD, p.f1, p.hired)}
             AND k.day <= {LEAST(p.f2, e.FEC_HAST, p.ends)}
           GROUP BY p.emp, p.cont) s ON s.emp = t.emp AND s.cont = t.cont)sql"},
    {"statistics", "ANALYZE ref_subsidy"},
    // A subsidy novelty of the process date that the deletion left gets the new count (the
    // one of the lowest number, where several have the key).
    {"subsidy replacement",
     R"sql(UPDATE NM_NOVED SET can_nove = (SELECT s.days FROM ref_subsidy s
                                WHERE s.emp = NM_NOVED.cod_empl AND s.cont = NM_NOVED.nro_cont)
WHERE rmt_nove IN (
  SELECT n.rmt_nove FROM ref_subsidy s CROSS JOIN NM_NOVED n
  WHERE n.cod_empr = s.c AND n.cod_empl = s.emp AND n.nro_cont = s.cont AND n.cod_conc = s.tran
    AND n.fec_pago = s.p AND n.cod_ccos = s.ccos
    AND n.obs_erva = 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE'
    AND n.sec_conc = (SELECT MIN(x.sec_conc) FROM NM_NOVED x
                      WHERE x.cod_empr = s.c AND x.cod_empl = s.emp AND x.nro_cont = s.cont
                        AND x.cod_conc = s.tran AND x.fec_pago = s.p AND x.cod_ccos = s.ccos
                        AND x.obs_erva = 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE')))sql"},
    {"novelties",
     R"sql(INSERT INTO NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago,
                      fec_real, tip_nove, can_nove, val_cuot, num_cuot, val_tota, sal_nove,
                      cod_ccos, sec_apli, obs_erva, est_nove, act_usua, act_hora, act_esta,
                      CAS_CONT)
SELECT r.c, n.emp, n.cont, n.conc,
       COALESCE((SELECT MAX(x.sec_conc) FROM NM_NOVED x
                 WHERE x.cod_empr = r.c AND x.cod_empl = n.emp AND x.nro_cont = n.cont
                   AND x.cod_conc = n.conc), 0)
       + ROW_NUMBER() OVER (PARTITION BY n.emp, n.cont, n.conc ORDER BY n.kind, n.first),
       n.pay, n.pay, 'V', n.qty, n.val, n.share, 0, 0, n.ccos, n.sec_apli, n.obs, 'D', r.usr,
       r.stamp, 'A', n.cas_cont
FROM ref_params r
JOIN (SELECT emp, cont, conc, pay, ccos, 'Docentes - Asignatura ' || asig AS obs,
             SUM(q) AS qty, SUM(val) AS val, {FIRST(share, ln)} AS share, 0 AS sec_apli,
             CAST(NULL AS INTEGER) AS cas_cont, 0 AS kind, MIN(ln) AS first
      FROM ref_paid GROUP BY emp, cont, conc, pay, ccos, asig
      UNION ALL
      SELECT s.emp, s.cont, s.tran, s.p, s.ccos, 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE', s.days,
             0, NULL, NULL, 0, 1, 0
      FROM ref_subsidy s
      WHERE NOT EXISTS (SELECT 1 FROM NM_NOVED x
                        WHERE x.cod_empr = s.c AND x.cod_empl = s.emp AND x.nro_cont = s.cont
                          AND x.cod_conc = s.tran AND x.fec_pago = s.p AND x.cod_ccos = s.ccos
                          AND x.obs_erva = 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE')) n ON 1 = 1)sql"},
    {"cleanup", "DROP TABLE ref_subsidy"},
    {"cleanup", "DROP TABLE ref_hour_keys"},
    {"cleanup", "DROP TABLE ref_paid"},
    {"cleanup", "DROP TABLE ref_days"},
    {"cleanup", "DROP TABLE ref_teachers"},
    {"cleanup", "DROP TABLE ref_params"},
};

// The words that differ, "{NAME}" and "{NAME(arguments)}", as the dialect writes them.
using Word = QString (*)(const SqlDialect&, const QStringList&);
const std::pair<const char*, Word> kWords[] = {
    {"DATETIME",
     [](const SqlDialect& d, const QStringList&) { return d.columnType(FieldType::DateTime); }},
    {"DAY0",
     [](const SqlDialect& d, const QStringList&) { return d.dateTimeLiteral(toSqliteText(0)); }},
    {"GREATEST", [](const SqlDialect& d, const QStringList& a) { return d.greatest(a); }},
    {"LEAST", [](const SqlDialect& d, const QStringList& a) { return d.least(a); }},
    {"WEEKDAY", [](const SqlDialect& d, const QStringList& a) { return d.isoWeekday(a.value(0)); }},
    {"TRUNC", [](const SqlDialect& d, const QStringList& a) { return d.wholePart(a.value(0)); }},
    {"ROUND",
     [](const SqlDialect& d, const QStringList& a) { return d.roundHalfAway(a.value(0)); }},
    // The value of the group's row with the least order, beside MIN(order) in SQLite.
    {"FIRST", [](const SqlDialect& d,
                 const QStringList& a) { return d.firstInOrder(a.value(0), a.value(1)); }},
};

// Replaces each {NAME} and {NAME(first, second, ...)} by the dialect's word.
QString withWords(QString text, const SqlDialect& dialect) {
    for (const auto& [name, word] : kWords) {
        const QString plain = u'{' + QLatin1String(name) + u'}';
        if (text.contains(plain))
            text.replace(plain, word(dialect, {}));
        const QString open = u'{' + QLatin1String(name) + u'(';
        for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at)) {
            const qsizetype end = text.indexOf(QLatin1String(")}"), at);
            const QStringList arguments =
                text.mid(at + open.size(), end - at - open.size()).split(QLatin1String(", "));
            const QString replacement = word(dialect, arguments);
            text.replace(at, end + 2 - at, replacement);
            at += replacement.size();
        }
    }
    return text;
}

QString cell(const SqlDialect& dialect, const QVariant& v, bool isDate) {
    if (v.isNull())
        return QString();
    if (isDate)
        return toQDate(dialect.readDateTime(v)).toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed();
    return QString::number(v.toDouble(), 'g', 15);
}

// A statement without parameters is sent as it stands: PostgreSQL prepares no CREATE.
int execute(QSqlDatabase& db, const ReferenceStatement& statement, const QVariantMap& values) {
    const QString context = QStringLiteral("Reference, %1").arg(statement.name);
    if (!sqlParamNames(statement.sql).isEmpty())
        return execWithValues(db, statement.sql, values, context);
    QSqlQuery query(db);
    if (!query.exec(statement.sql))
        throw DatabaseError(QStringLiteral("%1: %2").arg(context, query.lastError().text()));
    return query.numRowsAffected();
}

} // namespace

QList<ReferenceStatement> referenceStatements(const SqlDialect& dialect) {
    QList<ReferenceStatement> out;
    for (const auto& [name, sql] : kStatements)
        out.append({QString::fromLatin1(name), withWords(QString::fromLatin1(sql), dialect)});
    return out;
}

ReferenceResult runReference(QSqlDatabase& db, const SqlDialect& dialect,
                             const ReferenceInputs& inputs,
                             const std::function<void(const ReferenceStatement&)>& before) {
    const QDate day = toQDate(inputs.processDate);
    const QVariantMap values = {
        {QStringLiteral("company"), inputs.company},
        {QStringLiteral("process"), dialect.bindDateTime(inputs.processDate)},
        {QStringLiteral("processDay"), dialect.bindDateTime(fromQDate(day))},
        {QStringLiteral("monthStart"),
         dialect.bindDateTime(fromQDate(QDate(day.year(), day.month(), 1)))},
        {QStringLiteral("validate"), inputs.validateWeeks ? 1 : 0},
        {QStringLiteral("weeks"), double(inputs.weeks)},
        {QStringLiteral("subsidy"), inputs.subsidy ? 1 : 0},
        {QStringLiteral("user"), inputs.user},
        {QStringLiteral("stamp"), dialect.bindDateTime(now())},
        {QStringLiteral("year"), day.year()},
        {QStringLiteral("month"), day.month()},
    };
    ReferenceResult result;
    QElapsedTimer timer;
    for (const ReferenceStatement& statement : referenceStatements(dialect)) {
        if (before)
            before(statement);
        timer.start();
        const int rows = execute(db, statement, values);
        const double seconds = timer.nsecsElapsed() / 1e9;
        result.seconds += seconds;
        result.steps.append({statement.name, seconds});
        if (statement.name.endsWith(QLatin1String("deletion")))
            result.deleted += rows;
        else if (statement.name == QLatin1String("subsidy replacement"))
            result.updated += rows;
        else if (statement.name == QLatin1String("novelties"))
            result.inserted += rows;
    }
    return result;
}

NoveltyRows readNovelties(QSqlDatabase& db, const SqlDialect& dialect, int company,
                          TDateTime from) {
    NoveltyRows out;
    const auto read = [&](const QString& sql, const QList<int>& dateColumns, QStringList& into) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw DatabaseError(query.lastError().text());
        query.addBindValue(company);
        query.addBindValue(dialect.bindDateTime(from));
        if (!query.exec())
            throw DatabaseError(query.lastError().text());
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells << cell(dialect, query.value(i), dateColumns.contains(i));
            into << cells.join(u'|');
        }
    };
    read(QStringLiteral("SELECT cod_empl, nro_cont, cod_conc, fec_pago, fec_real, cod_ccos, "
                        "obs_erva, tip_nove, can_nove, val_cuot, num_cuot, val_tota, sal_nove, "
                        "sec_apli, est_nove, act_usua, act_esta, CAS_CONT FROM NM_NOVED WHERE "
                        "cod_empr = ? AND fec_pago >= ? ORDER BY cod_empl, nro_cont, cod_conc, "
                        "fec_pago, cod_ccos, obs_erva, can_nove"),
         {3, 4}, out.rows);
    read(QStringLiteral("SELECT cod_empl, nro_cont, cod_conc, sec_conc FROM NM_NOVED WHERE "
                        "cod_empr = ? AND fec_pago >= ? ORDER BY cod_empl, nro_cont, cod_conc, "
                        "sec_conc"),
         {}, out.sequences);
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED")) || !count.next())
        throw DatabaseError(count.lastError().text());
    out.total = count.value(0).toInt();
    return out;
}

QStringList differences(QStringList expected, QStringList actual, int limit) {
    expected.sort();
    actual.sort();
    QStringList out;
    qsizetype i = 0;
    qsizetype j = 0;
    while ((i < expected.size() || j < actual.size()) && out.size() < limit) {
        if (j >= actual.size() || (i < expected.size() && expected[i] < actual[j]))
            out << u'-' + expected[i++];
        else if (i >= expected.size() || actual[j] < expected[i])
            out << u'+' + actual[j++];
        else {
            ++i;
            ++j;
        }
    }
    return out;
}

} // namespace varnel::bench
