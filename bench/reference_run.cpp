#include "reference_run.h"

#include "host/runtime/exception.h"
#include "resources/demo/load_school.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <algorithm>

namespace varnel::bench {

namespace {

// {GREATEST}/{LEAST}: the larger and smaller of three dates; {ISODOW(x)}: 1 Monday to
// 7 Sunday; {TRUNC(x)}: towards zero; {DAY0}: the day count's 0.
const char* const kReference = R"sql(
WITH params AS (
  SELECT {DATE(:process)} AS p, CAST(:company AS INTEGER) AS c),
weeks AS (
  SELECT MIN(FEC_INIC) AS s1, MAX(FEC_FINA) AS s2 FROM NM_SEMHN, params
  WHERE COD_EMPR = params.c AND ANO_PERI = :year AND MES_PERI = :month),
teachers AS (
  SELECT h.COD_EMPL, h.NRO_CONT, h.COD_CCOS, h.COD_CADO,
         CASE WHEN h.FEC_VENC < params.p THEN h.FEC_VENC ELSE params.p END AS pay,
         COALESCE(c.FEC_INGR, {DAY0}) AS hired, COALESCE(c.FEC_VENC, {DAY0}) AS ends,
         g.CAL_NORM, g.INI_CALN, g.COD_PARE
  FROM params CROSS JOIN NM_DHODO h
  LEFT JOIN (NM_CONTR c JOIN NM_GPROT g ON g.COD_EMPR = c.COD_EMPR AND g.COD_GPRO = c.COD_GPRO)
         ON c.COD_EMPR = h.COD_EMPR AND c.COD_EMPL = h.COD_EMPL AND c.NRO_CONT = h.NRO_CONT
  WHERE h.COD_EMPR = params.c AND COALESCE(c.IND_ACTI, '') NOT IN ('I', 'R')
    -- an assignment that ended before the month is left as the run of that month wrote it
    AND NOT (h.FEC_VENC < {DATE(:monthStart)})),
lines AS (
  SELECT t.COD_EMPL, t.NRO_CONT, t.pay, t.CAL_NORM, t.INI_CALN, t.COD_PARE, t.COD_CADO,
         l.RMT_HORA, l.COD_COGN, l.COD_CCOS, l.COD_ASIG, l.FEC_INIC, l.FEC_FINA, l.DIA_SEMA,
         l.POR_CENT, l.INT_DIUR, l.INT_NOCT,
         {GREATEST}(l.FEC_INIC, w.s1, t.hired) AS d0, {LEAST}(l.FEC_FINA, w.s2, t.ends) AS d1
  FROM teachers t CROSS JOIN weeks w CROSS JOIN params
  JOIN NM_DDHOD l ON l.COD_EMPR = params.c AND l.COD_EMPL = t.COD_EMPL AND l.NRO_CONT = t.NRO_CONT
  WHERE l.FEC_INIC <= w.s2 AND l.FEC_FINA >= w.s1 AND l.COD_FRAN = 'A'
    AND NOT ((t.hired > l.FEC_INIC AND t.hired > l.FEC_FINA)
             OR (t.ends < l.FEC_INIC AND t.ends < l.FEC_FINA))),
counted AS (
  SELECT n.*,
         CASE WHEN n.INT_DIUR IS NULL AND n.INT_NOCT IS NULL THEN 1
              ELSE COALESCE(n.INT_DIUR, 0) + COALESCE(n.INT_NOCT, 0) END
         * (SELECT COUNT(*) FROM GN_CALEN k, params
            WHERE k.COD_EMPR = params.c AND k.COD_TIPC = n.CAL_NORM AND k.INI_TIPC = n.INI_CALN
              AND k.IND_LABO = 'S' AND k.FEC_CALE >= n.d0 AND k.FEC_CALE <= n.d1
              AND {ISODOW(k.FEC_CALE)} = CAST(n.DIA_SEMA AS INTEGER)) AS hours
  FROM lines n),
shared AS (
  SELECT n.*, n.POR_CENT * n.hours / 100.0 AS x FROM counted n),
valued AS (
  SELECT n.*, COALESCE(d.VAL_CADO, 0) * n.q AS v
  FROM (SELECT s.*, CASE WHEN s.x - {TRUNC(s.x)} = 0.5 THEN 2 * ROUND(s.x / 2)
                         ELSE ROUND(s.x) END AS q
        FROM shared s) n
  CROSS JOIN params
  LEFT JOIN NM_DCADO d ON d.COD_EMPR = params.c AND d.COD_CADO = n.COD_CADO),
paid AS (
  SELECT * FROM valued WHERE POR_CENT * v / 100.0 > 0),
subsidy_days AS (
  SELECT p.COD_EMPL, p.NRO_CONT, COUNT(DISTINCT k.FEC_CALE) AS days
  FROM paid p CROSS JOIN params
  JOIN NM_PERIO r ON r.COD_EMPR = params.c AND r.COD_PARE = p.COD_PARE
                 AND r.FEC_DESD <= params.p AND r.FEC_HAST >= params.p
  JOIN GN_CALEN k ON k.COD_EMPR = params.c AND k.COD_TIPC = p.CAL_NORM AND k.INI_TIPC = p.INI_CALN
                 AND k.IND_LABO = 'S' AND k.FEC_CALE >= p.d0 AND k.FEC_CALE <= p.d1
                 AND k.FEC_CALE >= r.FEC_DESD AND k.FEC_CALE <= r.FEC_HAST
                 AND {ISODOW(k.FEC_CALE)} = CAST(p.DIA_SEMA AS INTEGER)
  GROUP BY p.COD_EMPL, p.NRO_CONT),
novel AS (
  SELECT COD_EMPL, NRO_CONT, COD_COGN AS conc, pay, COD_CCOS AS ccos,
         'Docentes - Asignatura ' || COD_ASIG AS obs, SUM(q) AS qty, SUM(v) AS val,
         MIN(POR_CENT) AS share, 0 AS sec_apli, CAST(NULL AS INTEGER) AS cas_cont,
         0 AS kind, MIN(FEC_INIC) AS o1, MIN(FEC_FINA) AS o2, MIN(RMT_HORA) AS o3
  FROM paid GROUP BY COD_EMPL, NRO_CONT, COD_COGN, pay, COD_CCOS, COD_ASIG
  UNION ALL
  SELECT t.COD_EMPL, t.NRO_CONT,
         COALESCE((SELECT COD_TRAN FROM NM_PARCO WHERE COD_EMPR = params.c), 0), params.p,
         t.COD_CCOS, 'SUBSIDIO TRANSPORTE NOVEDAD DOCENTE', COALESCE(s.days, 0), 0, NULL, NULL, 0,
         1, NULL, NULL, NULL
  FROM teachers t CROSS JOIN params
  LEFT JOIN subsidy_days s ON s.COD_EMPL = t.COD_EMPL AND s.NRO_CONT = t.NRO_CONT)
INSERT INTO NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, fec_real,
                      tip_nove, can_nove, val_cuot, num_cuot, val_tota, sal_nove, cod_ccos,
                      sec_apli, obs_erva, est_nove, act_usua, act_hora, act_esta, CAS_CONT)
SELECT params.c, n.COD_EMPL, n.NRO_CONT, n.conc,
       COALESCE((SELECT MAX(x.sec_conc) FROM NM_NOVED x
                 WHERE x.cod_empr = params.c AND x.cod_empl = n.COD_EMPL
                   AND x.nro_cont = n.NRO_CONT AND x.cod_conc = n.conc), 0)
       + ROW_NUMBER() OVER (PARTITION BY n.COD_EMPL, n.NRO_CONT, n.conc
                            ORDER BY n.kind, n.o1, n.o2, n.o3),
       n.pay, n.pay, 'V', n.qty, n.val, n.share, 0, 0, n.ccos, n.sec_apli, n.obs, 'D', :user,
       {DATE(:stamp)}, 'A', n.cas_cont
FROM novel n CROSS JOIN params
)sql";

struct Forms {
    const char* dialect;
    const char* greatest;
    const char* least;
    const char* isoWeekday; // %1: the date
    const char* trunc;      // %1: the number
    const char* day0;
    const char* date; // %1: a date parameter
};

const Forms kForms[] = {
    {"SQLITE", "MAX", "MIN", "((CAST(strftime('%w', %1) AS INTEGER) + 6) % 7 + 1)",
     "CAST(%1 AS INTEGER)", "'1899-12-30 00:00:00'", "%1"},
    {"PG", "GREATEST", "LEAST", "CAST(EXTRACT(ISODOW FROM %1) AS INTEGER)", "TRUNC(%1)",
     "TIMESTAMP '1899-12-30 00:00:00'", "CAST(%1 AS TIMESTAMP)"},
};

const Forms& formsOf(const SqlDialect& dialect) {
    for (const Forms& f : kForms)
        if (dialect.name() == QLatin1String(f.dialect))
            return f;
    throw Exception(QStringLiteral("The reference statement has no %1 form").arg(dialect.name()));
}

// Replaces each {NAME(argument)} by the form with the argument in place of %1.
void replaceCalls(QString& text, const QString& name, const QString& form) {
    const QString open = u'{' + name + u'(';
    for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at)) {
        const qsizetype end = text.indexOf(QLatin1String(")}"), at);
        const QString argument = text.mid(at + open.size(), end - at - open.size());
        const QString replacement = QString(form).replace(QLatin1String("%1"), argument);
        text.replace(at, end + 2 - at, replacement);
        at += replacement.size();
    }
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

} // namespace

QString referenceStatement(const SqlDialect& dialect) {
    const Forms& f = formsOf(dialect);
    QString text = QString::fromLatin1(kReference);
    text.replace(QLatin1String("{GREATEST}"), QLatin1String(f.greatest));
    text.replace(QLatin1String("{LEAST}"), QLatin1String(f.least));
    text.replace(QLatin1String("{DAY0}"), QLatin1String(f.day0));
    replaceCalls(text, QStringLiteral("ISODOW"), QLatin1String(f.isoWeekday));
    replaceCalls(text, QStringLiteral("TRUNC"), QLatin1String(f.trunc));
    replaceCalls(text, QStringLiteral("DATE"), QLatin1String(f.date));
    return text;
}

int runReference(QSqlDatabase& db, const SqlDialect& dialect, int company, TDateTime processDate,
                 const QString& user) {
    const QDate day = toQDate(processDate);
    const QVariantMap values = {
        {QStringLiteral("process"), dialect.bindDateTime(processDate)},
        {QStringLiteral("company"), company},
        {QStringLiteral("year"), day.year()},
        {QStringLiteral("month"), day.month()},
        {QStringLiteral("monthStart"),
         dialect.bindDateTime(encodeDate(day.year(), day.month(), 1))},
        {QStringLiteral("user"), user},
        {QStringLiteral("stamp"), dialect.bindDateTime(now())},
    };
    return execWithValues(db, referenceStatement(dialect), values, QStringLiteral("Reference"));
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
    read(QStringLiteral("SELECT cod_empl, nro_cont, cod_conc, fec_pago, cod_ccos, obs_erva, "
                        "can_nove, val_cuot, est_nove FROM NM_NOVED WHERE cod_empr = ? AND "
                        "fec_pago >= ? ORDER BY cod_empl, nro_cont, cod_conc, fec_pago, cod_ccos, "
                        "obs_erva, can_nove"),
         {3}, out.rows);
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
