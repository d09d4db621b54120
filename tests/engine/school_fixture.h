#pragma once

#include "tests/engine/engine_fixture.h"

#include <optional>

namespace varnel::test {

// One teacher (1001, contract "C1", category 1 at 25 an hour) of company 1 in March 2026.
// Calendar "HC": Monday to Friday, Monday 9 March a holiday. Payroll weeks of March: 2 to 22
// (three weeks, three Mondays). Period: the month. Subsidy conceptCode 40.
class SchoolTest : public EngineTest {
protected:
    static constexpr double kTeacher = 1001;

    struct Line {
        std::optional<int> conceptCode = 10;
        std::optional<int> day = 2;
        std::optional<int> night = 0;
        int costCentre = 100;
        std::optional<QString> subject = QStringLiteral("MAT06");
        QDate from{2026, 2, 1};
        QDate to{2026, 11, 30};
        QString weekday = QStringLiteral("1");
        double percent = 100;
        QString franchise = QStringLiteral("A");
        std::optional<int> key = {}; // RMT_HORA; none: the database numbers the line
    };

    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO NM_PARCO (COD_EMPR, COD_TRAN) VALUES (1, 40)"));
        exec(QStringLiteral(
            "INSERT INTO NM_DCADO (COD_EMPR, COD_CADO, VAL_CADO) VALUES (1, 1, 25)"));
        exec(
            QStringLiteral("INSERT INTO NM_DCADO (COD_EMPR, COD_CADO, VAL_CADO) VALUES (1, 2, 0)"));
        exec(QStringLiteral("INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, CAL_NORM, INI_CALN, "
                            "COD_PARE) VALUES (1, 1, 1, 'HC', 1)"));
        for (QDate d(2026, 2, 1); d <= QDate(2026, 4, 30); d = d.addDays(1)) {
            const bool working = d.dayOfWeek() <= 5 && d != QDate(2026, 3, 9);
            exec(QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, INI_TIPC, FEC_CALE, "
                                "TIP_DIAS, IND_LABO) VALUES (1, 1, 'HC', ?, 'H', ?)"),
                 {dialect().bindDateTime(fromQDate(d)),
                  working ? QStringLiteral("S") : QStringLiteral("N")});
        }
        for (const int first : {2, 9, 16})
            exec(QStringLiteral("INSERT INTO NM_SEMHN (COD_EMPR, ANO_PERI, MES_PERI, FEC_INIC, "
                                "FEC_FINA) VALUES (1, 2026, 3, ?, ?)"),
                 {day(2026, 3, first), day(2026, 3, first + 6)});
        for (const int month : {2, 3, 4})
            exec(QStringLiteral("INSERT INTO NM_PERIO (COD_EMPR, COD_PARE, FEC_DESD, FEC_HAST) "
                                "VALUES (1, 1, ?, ?)"),
                 {day(2026, month, 1), dialect().bindDateTime(fromQDate(
                                           QDate(2026, month, 1).addMonths(1).addDays(-1)))});
        addTeacher(kTeacher, QStringLiteral("C1"));
        setProcessDate(2026, 3, 31);
    }

    void addTeacher(double id, const QString& contract, int category = 1,
                    QDate hired = {2026, 1, 1}, QDate ends = {2026, 12, 31}, int company = 1,
                    const QString& state = QStringLiteral("A")) {
        exec(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, "
                            "FEC_INGR, FEC_VENC, COD_GPRO) VALUES (?, ?, ?, ?, ?, ?, 1)"),
             {company, id, contract, state, dialect().bindDateTime(fromQDate(hired)),
              dialect().bindDateTime(fromQDate(ends))});
        exec(QStringLiteral("INSERT INTO NM_DHODO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CCOS, "
                            "FEC_VENC, COD_CADO, IND_ACTI) VALUES (?, ?, ?, 100, ?, ?, ?)"),
             {company, id, contract, day(2026, 12, 31), category, state});
    }

    void addLine(const Line& l, double teacher = kTeacher,
                 const QString& contract = QStringLiteral("C1")) {
        const auto orNull = [](const auto& v, QMetaType::Type type) {
            return v ? QVariant(*v) : QVariant(QMetaType(type));
        };
        QVariantList values = {teacher,
                               contract,
                               orNull(l.conceptCode, QMetaType::Int),
                               orNull(l.day, QMetaType::Int),
                               orNull(l.night, QMetaType::Int),
                               l.costCentre,
                               orNull(l.subject, QMetaType::QString),
                               dialect().bindDateTime(fromQDate(l.from)),
                               dialect().bindDateTime(fromQDate(l.to)),
                               l.weekday,
                               l.percent,
                               l.franchise};
        if (l.key)
            values << *l.key;
        exec(QStringLiteral(
                 "INSERT INTO NM_DDHOD (COD_EMPR, COD_EMPL, NRO_CONT, COD_COGN, INT_DIUR, "
                 "INT_NOCT, COD_CCOS, COD_ASIG, COD_GRUP, FEC_INIC, FEC_FINA, DIA_SEMA, "
                 "POR_CENT, COD_FRAN%1) VALUES (1, ?, ?, ?, ?, ?, ?, ?, 'G1', ?, ?, ?, ?, ?%2)")
                 .arg(l.key ? QStringLiteral(", RMT_HORA") : QString(),
                      l.key ? QStringLiteral(", ?") : QString()),
             values);
    }

    // A novelty of another kind, written as another process would.
    void addNovelty(int conceptCode, int sequence, const QDate& payment, const QString& observation,
                    double quantity = 1, const QString& state = QStringLiteral("D"),
                    double teacher = kTeacher, const QString& contract = QStringLiteral("C1"),
                    int costCentre = 100) {
        exec(QStringLiteral(
                 "INSERT INTO NM_NOVED (cod_empr, rmt_nove, cod_empl, nro_cont, cod_conc, "
                 "sec_conc, fec_pago, fec_real, tip_nove, can_nove, val_cuot, val_tota, "
                 "sal_nove, cod_ccos, obs_erva, est_nove, act_usua, act_hora, act_esta) "
                 "VALUES (1, 0, ?, ?, ?, ?, ?, ?, 'V', ?, 0, 0, 0, ?, ?, ?, 'OTRO', ?, 'A')"),
             {teacher, contract, conceptCode, sequence, dialect().bindDateTime(fromQDate(payment)),
              dialect().bindDateTime(fromQDate(payment)), quantity, costCentre, observation, state,
              day(2026, 1, 2)});
    }
};

} // namespace varnel::test
