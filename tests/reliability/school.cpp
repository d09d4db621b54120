#include "tests/reliability/school.h"

#include "host/runtime/date_time.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

namespace varnel::test {

namespace {

// The tables a school lives in, children before parents.
const char* const kSchoolTables[] = {"NM_NOVED", "NM_DDHOD", "NM_DHODO", "NM_CONTR",
                                     "BI_EMPLE", "GN_CALEN", "NM_SEMHN", "NM_PERIO",
                                     "NM_PARCO", "NM_DCADO", "NM_GPROT", "GN_DLOGE"};

class Inserter {
public:
    // The company goes into the text as %1: it is the test's own number.
    Inserter(const DbContext& ctx, int company, const QString& sql)
        : m_ctx(ctx)
        , m_query(ctx.db()) {
        if (!m_query.prepare(sql.arg(company)))
            throw std::runtime_error((m_query.lastError().text() + "\n" + sql).toStdString());
    }
    void operator()(const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec())
            throw std::runtime_error(m_query.lastError().text().toStdString());
    }
    QVariant date(const QDate& d) const { return m_ctx.dialect().bindDateTime(fromQDate(d)); }

private:
    const DbContext& m_ctx;
    QSqlQuery m_query;
};

QVariant nullInt() {
    return QVariant(QMetaType(QMetaType::Int));
}
QVariant optionalInt(const std::optional<int>& v) {
    return v ? QVariant(*v) : nullInt();
}
QVariant optionalText(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

QDate School::processDate() const {
    return QDate(kSchoolYear, month, std::min(processDay, monthStart().daysInMonth()));
}

QDate School::paymentDate(const Teacher& t) const {
    const QDate p = processDate();
    if (t.assignmentEnds && day(*t.assignmentEnds) < p)
        return day(*t.assignmentEnds);
    return p;
}

void installSchoolCompany(const DbContext& ctx, int company) {
    ctx.exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) "
                            "VALUES (%1, 'COLEGIO %1', '900000000-%1', 170)")
                 .arg(company));
    if (ctx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")).toInt() == 0)
        ctx.exec(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('VNmDphdn', "
                                "'PROCESO DE HORARIO DOCENTES A NOVEDADES')"));
}

void installSchool(const DbContext& ctx, const School& s, int company) {
    QSqlDatabase db = ctx.db();
    db.transaction();
    for (const char* table : kSchoolTables)
        ctx.exec(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = %2")
                     .arg(QLatin1String(table))
                     .arg(company));

    Inserter category(ctx, company,
                      QStringLiteral("INSERT INTO NM_DCADO (COD_EMPR, COD_CADO, VAL_CADO) "
                                     "VALUES (%1, ?, ?)"));
    category({1, 25.0});
    category({2, 0.0});
    category({3, 12.5});
    ctx.exec(QStringLiteral("INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, CAL_NORM, INI_CALN, "
                            "COD_PARE) VALUES (%1, 1, 1, 'HC', 1)")
                 .arg(company));
    if (s.hasSubsidyConcept)
        ctx.exec(QStringLiteral("INSERT INTO NM_PARCO (COD_EMPR, COD_TRAN) VALUES (%1, %2)")
                     .arg(company)
                     .arg(kSubsidyConcept));

    Inserter calendar(ctx, company,
                      QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, INI_TIPC, "
                                     "FEC_CALE, TIP_DIAS, IND_LABO) VALUES "
                                     "(%1, 1, 'HC', ?, ?, ?)"));
    const QDate first = s.monthStart();
    for (int offset = -14; offset < first.daysInMonth() + 14; ++offset) {
        const QDate d = s.day(offset);
        const bool holiday =
            std::find(s.holidays.begin(), s.holidays.end(), offset) != s.holidays.end();
        const bool working =
            !holiday && (d.dayOfWeek() <= 5 || (s.saturdaysWork && d.dayOfWeek() == 6));
        calendar({calendar.date(d), holiday ? QStringLiteral("F") : QStringLiteral("H"),
                  working ? QStringLiteral("S") : QStringLiteral("N")});
    }

    Inserter week(ctx, company,
                  QStringLiteral("INSERT INTO NM_SEMHN (COD_EMPR, ANO_PERI, MES_PERI, "
                                 "FEC_INIC, FEC_FINA) VALUES (%1, ?, ?, ?, ?)"));
    for (int w = 0; w < s.weekCount; ++w)
        week({kSchoolYear, s.month, week.date(s.day(s.weeksStart + 7 * w)),
              week.date(s.day(s.weeksStart + 7 * w + 6))});

    Inserter period(ctx, company,
                    QStringLiteral("INSERT INTO NM_PERIO (COD_EMPR, COD_PARE, FEC_DESD, "
                                   "FEC_HAST) VALUES (%1, 1, ?, ?)"));
    for (int m = -1; m <= 1; ++m) {
        const QDate start = first.addMonths(m);
        const QDate end = start.addDays(start.daysInMonth() - 1);
        if (s.halfMonthPeriods) {
            period({period.date(start), period.date(start.addDays(14))});
            period({period.date(start.addDays(15)), period.date(end)});
        } else {
            period({period.date(start), period.date(end)});
        }
    }

    Inserter contract(ctx, company,
                      QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, "
                                     "IND_ACTI, FEC_INGR, FEC_VENC, COD_GPRO) VALUES "
                                     "(%1, ?, ?, ?, ?, ?, 1)"));
    Inserter assignment(ctx, company,
                        QStringLiteral("INSERT INTO NM_DHODO (COD_EMPR, COD_EMPL, NRO_CONT, "
                                       "COD_CCOS, FEC_VENC, COD_CADO, IND_ACTI) VALUES "
                                       "(%1, ?, ?, ?, ?, ?, 'A')"));
    Inserter employee(ctx, company,
                      QStringLiteral("INSERT INTO BI_EMPLE (cod_empr, cod_empl, nom_empl, "
                                     "ape_empl) VALUES (%1, ?, 'Nombre', 'Apellido')"));
    Inserter line(
        ctx, company,
        QStringLiteral("INSERT INTO NM_DDHOD (COD_EMPR, COD_EMPL, NRO_CONT, COD_COGN, "
                       "INT_DIUR, INT_NOCT, COD_CCOS, COD_ASIG, COD_GRUP, FEC_INIC, FEC_FINA, "
                       "DIA_SEMA, POR_CENT, COD_FRAN, RMT_HORA) VALUES "
                       "(%1, ?, ?, ?, ?, ?, ?, ?, 'G1', ?, ?, ?, ?, ?, ?)"));
    std::set<double> named;
    // RMT_HORA of the line before: the numbers follow those of the other company's lines.
    int key = ctx.scalar(QStringLiteral("SELECT MAX(RMT_HORA) FROM NM_DDHOD")).toInt();
    for (const Teacher& t : s.teachers) {
        if (t.hasContract)
            contract({t.id, t.contract, t.state, contract.date(s.day(t.hired)),
                      contract.date(s.day(t.ends))});
        assignment({t.id, t.contract, t.costCentre,
                    t.assignmentEnds ? assignment.date(s.day(*t.assignmentEnds))
                                     : QVariant(QMetaType(QMetaType::QString)),
                    t.category});
        if (named.insert(t.id).second)
            employee({t.id});
        // The lines are numbered in their order but stored in the reverse one, as a timetable
        // edited over the years leaves them: no result may depend on how the database keeps
        // them.
        const int first = key + 1;
        key += int(t.lines.size());
        for (int i = int(t.lines.size()) - 1; i >= 0; --i) {
            const TimetableLine& l = t.lines[std::size_t(i)];
            line({t.id, t.contract, optionalInt(l.conceptCode), optionalInt(l.dayHours),
                  optionalInt(l.nightHours), l.costCentre, optionalText(l.subject),
                  line.date(s.day(l.from)), line.date(s.day(l.to)), l.weekday, l.percent,
                  l.franchise, first + i});
        }
    }

    Inserter novelty(
        ctx, company,
        QStringLiteral("INSERT INTO NM_NOVED (cod_empr, rmt_nove, cod_empl, nro_cont, "
                       "cod_conc, sec_conc, fec_pago, fec_real, tip_nove, can_nove, "
                       "val_cuot, val_tota, sal_nove, cod_ccos, obs_erva, est_nove, "
                       "act_usua, act_hora, act_esta) VALUES "
                       "(%1, 0, ?, ?, ?, ?, ?, ?, 'V', ?, 0, 0, 0, ?, ?, ?, 'OTRO', ?, 'A')"));
    std::set<std::tuple<double, QString, int, int>> taken;
    int nextSequence = 1;
    for (const EarlierNovelty& n : s.earlier) {
        const Teacher& t = s.teachers.at(n.teacher);
        QDate paid = s.processDate();
        switch (n.paid) {
        case EarlierNovelty::Paid::AtPaymentDate:
            paid = s.paymentDate(t);
            break;
        case EarlierNovelty::Paid::AtProcessDate:
            break;
        case EarlierNovelty::Paid::LastMonth:
            paid = first.addDays(-1);
            break;
        case EarlierNovelty::Paid::MidMonth:
            paid = first.addDays(9);
            break;
        }
        // Sequence numbers are unique per key: another process never reuses one.
        int sequence = nextSequence;
        while (!taken.insert({t.id, t.contract, n.conceptCode, sequence}).second)
            ++sequence;
        nextSequence = sequence % 5 + 1;
        novelty({t.id, t.contract, n.conceptCode, sequence, novelty.date(paid), novelty.date(paid),
                 n.quantity, n.atAssignmentCostCentre ? t.costCentre : 300, n.observation, n.state,
                 novelty.date(QDate(kSchoolYear, 1, 2))});
    }
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

// Five teachers with the weeks validated and the subsidy paid; every line pays something.
School fiveTeacherSchool() {
    School s;
    s.month = 4;
    s.processDay = 30;
    s.holidays = {2, 3}; // Thursday and Friday of Holy Week
    s.weeksStart = -3;   // Monday 30 March
    s.weekCount = 5;
    s.first = RunOptions{4, true, true};
    s.second = s.first;
    const QString subjects[] = {QStringLiteral("MAT06"), QStringLiteral("ESP07"),
                                QStringLiteral("FIS10")};
    for (int i = 0; i < 5; ++i) {
        Teacher t;
        t.id = 1001 + i;
        t.costCentre = i % 2 ? 200 : 100;
        t.category = i == 4 ? 3 : 1;
        for (int j = 0; j < 1 + i % 3; ++j) {
            TimetableLine l;
            l.conceptCode = j % 2 ? 11 : 10;
            l.dayHours = 2;
            l.nightHours = j;
            l.costCentre = t.costCentre;
            l.subject = subjects[(i + j) % 3];
            l.from = -60;
            l.to = 200;
            l.weekday = QString::number(1 + (i + 2 * j) % 5);
            t.lines.push_back(l);
        }
        s.teachers.push_back(t);
    }
    return s;
}

std::ostream& operator<<(std::ostream& os, const RunOptions& o) {
    return os << "weeks " << o.weeks << (o.validateWeeks ? ", validate weeks" : "")
              << (o.subsidy ? ", subsidy" : "");
}

void showValue(const School& s, std::ostream& os) {
    const auto date = [&](int offset) { return s.day(offset).toString(Qt::ISODate).toStdString(); };
    os << "\n  month " << kSchoolYear << "-" << s.month << ", process date "
       << s.processDate().toString(Qt::ISODate).toStdString()
       << (s.saturdaysWork ? ", Saturdays work" : "") << ", holidays";
    for (int h : s.holidays)
        os << " " << date(h);
    os << "\n  payroll weeks: " << s.weekCount << " from " << date(s.weeksStart)
       << (s.halfMonthPeriods ? ", half-month periods" : ", monthly periods")
       << (s.hasSubsidyConcept ? "" : ", no subsidy concept") << "\n  first run: " << s.first
       << "; second run: " << s.second << "\n";
    for (const Teacher& t : s.teachers) {
        os << "  teacher " << t.id << " contract " << t.contract.toStdString() << " category "
           << t.category << " cost centre " << t.costCentre;
        if (t.hasContract)
            os << " state '" << t.state.toStdString() << "' " << date(t.hired) << ".."
               << date(t.ends);
        else
            os << " without contract row";
        os << ", assignment ends " << (t.assignmentEnds ? date(*t.assignmentEnds) : "null") << "\n";
        for (const TimetableLine& l : t.lines) {
            const auto number = [](const std::optional<int>& n) {
                return n ? std::to_string(*n) : std::string("null");
            };
            os << "    line concept " << number(l.conceptCode) << " "
               << (l.subject ? "'" + l.subject->toStdString() + "'" : std::string("null")) << " cc "
               << l.costCentre << " day " << l.weekday.toStdString() << " hours "
               << number(l.dayHours) << "+" << number(l.nightHours) << " " << l.percent << "% "
               << date(l.from) << ".." << date(l.to) << " franchise " << l.franchise.toStdString()
               << "\n";
        }
    }
    static const char* const kPaid[] = {"payment date", "process date", "last month", "mid-month"};
    for (const EarlierNovelty& n : s.earlier)
        os << "  earlier novelty of teacher " << s.teachers.at(n.teacher).id << " concept "
           << n.conceptCode << " at " << kPaid[int(n.paid)] << " '" << n.observation.toStdString()
           << "' state " << n.state.toStdString() << " quantity " << n.quantity
           << (n.atAssignmentCostCentre ? "" : " other cost centre") << "\n";
}

} // namespace varnel::test
