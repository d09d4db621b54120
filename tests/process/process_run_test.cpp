/*
 * Runs the whole process through the Accept button and checks what it leaves behind: novelties in
 * NM_NOVED, entries in the error log, the final message and the state of the form. The usual path
 * is to set the month, select teachers, clear the messages, accept, and then compare the table and
 * the log. The fixture records each teacher as the run starts on it, which shows how far a run got
 * even when a teacher fails. Changes made to the tables after a selection are followed by a new
 * selection where the list must reflect them.
 */
#include "tests/process/process_fixture.h"

#include "host/report/report_presenter.h"
#include "host/runtime/exception.h"
#include "pdf_probe.h"
#include "process/progress_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace varnel::test {
namespace {

const QString kInactive = QStringLiteral("El Empleado no se encuentra activo");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores");
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");

class ProcessRun : public ProcessFormTest {
protected:
    void SetUp() override {
        ProcessFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setRunMonth();
        // Records the code at the start of a teacher, before the outcome is known, so inactive and
        // failing teachers are counted too.
        QObject::connect(form.get(), &TFrmNmDphdn::teacherStarted, form.get(),
                         [this](int, int, double code) { started.append(code); });
    }

    // Accept as the button runs it: an error goes to the error display.
    void accept() { form->BitBtnAcepta->click(); }
    // The first percent sign belongs to the placeholder, so the pattern for the subsidy becomes
    // 'SUBSIDIO TRANSPORTE%' and matches the beginning of the text. Hours and subsidies share one
    // table and are told apart by this observation.
    int novelties(const QString& observation) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED WHERE COD_EMPR = 1 AND "
                                     "OBS_ERVA LIKE '%1%'")
                          .arg(observation));
    }
    int hourNovelties() { return novelties(QStringLiteral("Docentes - Asignatura ")); }
    int subsidyNovelties() { return novelties(QStringLiteral("SUBSIDIO TRANSPORTE")); }
    // A row of the error log that an earlier run of this session left behind.
    void leaveEarlierLogRow() {
        ctx().exec(QStringLiteral(
            "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
            "COD_PROG, RMT_THRD, FEC_PROC, TXT_ERRO) VALUES ('ADMIN', '2024-05-01 10:00:00', 'A', "
            "1, 77, 'ADMIN', 'VNmDphdn', 0, '2024-05-01 00:00:00', 'de antes')"));
    }
    // The assignments of the company whose contract row exists; the demo has one without.
    QString withContract() {
        // Returns SQL in which the table alias is still open. A single arg() call fills in all
        // three places, so the same condition serves for novelties with n and for assignments with
        // d.
        return QStringLiteral("EXISTS (SELECT 1 FROM NM_CONTR c WHERE c.COD_EMPR = %1.COD_EMPR "
                              "AND c.COD_EMPL = %1.COD_EMPL AND c.NRO_CONT = %1.NRO_CONT)");
    }
    // arg() applies to the condition alone, before the two parts are joined, so the percent sign
    // in the LIKE pattern is not touched.
    int contractedHourNovelties() {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED n WHERE n.COD_EMPR = 1 AND "
                                     "n.OBS_ERVA LIKE 'Docentes - Asignatura %' AND ") +
                      withContract().arg(QLatin1Char('n')));
    }
    int earlierLogRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")); }
    // Builds an entry exactly as the log holds it. The code is written with format 'f' and no
    // decimals, because the default format would turn 12345678 into 1.23457e+07.
    static QString entry(double code, const QString& message) {
        return QStringLiteral("<b>%1:</b>  %2").arg(QString::number(code, 'f', 0), message);
    }
    // The states are inserted as SQL, so the caller passes them already quoted and separated by
    // commas, as in 'I', 'R'.
    QList<double> codesWithState(const QString& states) {
        QList<double> codes;
        QSqlQuery q(ctx().db());
        q.exec(QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 AND IND_ACTI IN "
                              "(%1) ORDER BY COD_EMPL")
                   .arg(states));
        while (q.next())
            codes.append(q.value(0).toDouble());
        return codes;
    }

    ScopedScriptedMessages messages;
    QList<double> started; // COD_EMPL of each teacher the run reached
};

TEST_P(ProcessRun, DemoSchoolWritesNoveltiesAndLogsEveryProblem) {
    form->ChkPagStra->setChecked(true);
    selectTeachers();
    const int teachers = module->QryNmDhodo->recordCount();
    ASSERT_GT(teachers, 30);
    // Cleared after the selection so that the checks below count only what Accept shows.
    messages->clearShown();
    accept();

    EXPECT_EQ(started.size(), teachers);
    ASSERT_EQ(messages->shown().size(), 1) << messages->texts().join(u'\n').toStdString();
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Plain);
    EXPECT_EQ(messages->shown()[0].text, kWithErrors);
    EXPECT_TRUE(form->gBoError);
    EXPECT_TRUE(form->BitBtnErrores->isEnabled());
    // The progress window is a child of the form while the run lasts and must be gone when Accept
    // returns.
    EXPECT_EQ(form->findChild<TFrmProgress*>(), nullptr);

    const QStringList log = logEntries();
    const QList<double> inactive = codesWithState(QStringLiteral("'I', 'R'"));
    // The demo data has exactly two inactive contracts in company 1. Each must give a log entry
    // and no novelty at all, neither hours nor subsidy.
    ASSERT_EQ(inactive.size(), 2);
    for (double code : inactive) {
        EXPECT_TRUE(log.contains(entry(code, kInactive))) << log.join(u'\n').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED WHERE COD_EMPL = %1")
                             .arg(QString::number(code, 'f', 0))),
                  0);
    }
    const int hours = hourNovelties();
    const int subsidies = subsidyNovelties();
    // Lower bounds, not exact figures: with 31 teachers, 31 / 2 is 15, so at least 16 rows are
    // needed. The exact counts are held for comparison with the second run.
    EXPECT_GT(hours, teachers / 2);
    EXPECT_GT(subsidies, teachers / 2);

    // A second run replaces what the first wrote.
    messages->clearShown();
    // If the run added rows without removing its own earlier ones, both counts would grow. The log
    // must match entry for entry, so it is emptied and rebuilt too.
    accept();
    EXPECT_EQ(hourNovelties(), hours);
    EXPECT_EQ(subsidyNovelties(), subsidies);
    EXPECT_EQ(logEntries(), log);
}

TEST_P(ProcessRun, TeacherErrorIsLoggedAndTheRunGoesOn) {
    form->ChkPagStra->setChecked(true);
    selectTeachers();
    // The teacher used here is the one the query stands on after the selection. Code and contract
    // are read now because the run moves through the same query.
    const int teachers = module->QryNmDhodo->recordCount();
    const double code = module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString contract = module->QryNmDhodo->fieldByName(QStringLiteral("NRO_CONT")).asString();
    const QString employee = QString::number(code, 'f', 0);
    // Every sequence number of the teacher's hour concepts is taken: the engine raises.
    for (int hourConcept : {kDemoDayConcept, kDemoNightConcept, kDemoSaturdayConcept})
        ctx().exec(
            QStringLiteral(
                "INSERT INTO NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, "
                "tip_nove, val_tota, sal_nove, obs_erva, act_usua, act_hora, act_esta) VALUES (1, "
                "%1, "
                "'%2', %3, 32767, '2024-01-31 00:00:00', 'A', 0, 0, 'otra', 'ADMIN', "
                "'2024-01-31 00:00:00', 'A')")
                .arg(employee, contract.trimmed())
                .arg(hourConcept));
    messages->clearShown();
    accept();

    EXPECT_EQ(started.size(), teachers);
    const QStringList log = logEntries();
    const QString prefix = QStringLiteral("<b>%1:</b>  ").arg(employee);
    // Looks for the entry by the teacher's prefix, since the wording of the engine's error is not
    // fixed here. The next checks make sure that it is not the entry for an inactive contract.
    const auto mine = std::find_if(log.begin(), log.end(),
                                   [&](const QString& e) { return e.startsWith(prefix); });
    ASSERT_NE(mine, log.end()) << log.join(u'\n').toStdString();
    EXPECT_NE(*mine, entry(code, kInactive));
    // A teacher's error goes to the log and is not shown by itself; the final message is the only
    // one.
    EXPECT_EQ(messages->texts(), QStringList{kWithErrors});
    // The subsidy is written after a failure too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED WHERE COD_EMPR = 1 AND "
                                    "COD_EMPL = %1 AND OBS_ERVA LIKE 'SUBSIDIO TRANSPORTE%'")
                         .arg(employee)),
              1);
}

TEST_P(ProcessRun, PaymentDateIsTheEarlierOfProcessDateAndEnd) {
    selectTeachers();
    const double code = module->QryNmDhodo->fieldByName(QStringLiteral("COD_EMPL")).asFloat();
    const QString where =
        QStringLiteral(" WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(QString::number(code, 'f', 0));
    struct Case {
        const char* name;
        const char* end; // FEC_VENC, or null
        TDateTime expected;
    };
    // The expected payment date is the earlier of 31 May and the assignment's end: an end on 10
    // May gives 10 May, an end on 30 November gives 31 May.
    const TDateTime P = encodeDate(kDemoYear, 5, 31);
    const Case cases[] = {
        {"ends before", "2024-05-10 00:00:00", encodeDate(kDemoYear, 5, 10)},
        {"ends on the process date", "2024-05-31 00:00:00", P},
        {"ends after", "2024-11-30 00:00:00", P},
        // A null end used to read as day 0 and pay on 30/12/1899.
        {"no end", nullptr, P},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The date is quoted but NULL is not, so the value is put together before it goes into the
        // statement.
        ctx().exec(QStringLiteral("UPDATE NM_DHODO SET FEC_VENC = %1")
                       .arg(c.end ? QStringLiteral("'%1'").arg(QLatin1String(c.end))
                                  : QStringLiteral("NULL")) +
                   where);
        // Selects again because the list was opened before the update. Exactly one row is
        // required: gDtFecPago is a single field of the form, and with several rows it could
        // belong to another one.
        selectTeachers(QString::number(code, 'f', 0));
        ASSERT_EQ(module->QryNmDhodo->recordCount(), 1);
        accept();
        EXPECT_EQ(form->gDtFecPago, c.expected);
    }
}

TEST_P(ProcessRun, AnAssignmentThatEndedBeforeTheMonthIsLoggedAndLeftAlone) {
    // Regression: the run for a later month deleted the novelties that the earlier month's run
    // wrote at the assignment's end, paid ones too, and wrote this month's hours there.
    QSqlQuery line(ctx().db());
    // Picks an active teacher with a subject line in COD_FRAN 'A' and no assignment under another
    // contract. The update and the selection below go by employee code, so a second contract would
    // bring its own assignment into the run. The ordering makes the choice repeatable.
    ASSERT_TRUE(line.exec(QStringLiteral(
        "SELECT D.COD_EMPL, D.NRO_CONT, D.COD_COGN, D.COD_ASIG FROM NM_DDHOD D, NM_CONTR C "
        "WHERE D.COD_EMPR = 1 AND C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND "
        "C.NRO_CONT = D.NRO_CONT AND C.IND_ACTI NOT IN ('I', 'R') AND D.COD_FRAN = 'A' AND "
        "D.COD_ASIG IS NOT NULL AND NOT EXISTS (SELECT 1 FROM NM_DHODO O WHERE O.COD_EMPR = "
        "D.COD_EMPR AND O.COD_EMPL = D.COD_EMPL AND O.NRO_CONT <> D.NRO_CONT) "
        "ORDER BY D.COD_EMPL, D.RMT_HORA")));
    ASSERT_TRUE(line.next());
    const double code = line.value(0).toDouble();
    const QString employee = QString::number(code, 'f', 0);
    const QString contract = line.value(1).toString().trimmed();
    const QString where = QStringLiteral(" WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(employee);
    ctx().exec(QStringLiteral("UPDATE NM_DHODO SET FEC_VENC = '2024-04-30 00:00:00'") + where);
    // April's run of this process, one row paid, one still pending, and April's subsidy.
    const QString april = QStringLiteral(
        "INSERT INTO NM_NOVED (cod_empr, cod_empl, nro_cont, cod_conc, sec_conc, fec_pago, "
        "fec_real, tip_nove, can_nove, val_cuot, val_tota, sal_nove, obs_erva, est_nove, "
        "act_usua, act_hora, act_esta) VALUES (1, %1, '%2', %3, %4, '2024-04-30 00:00:00', "
        "'2024-04-30 00:00:00', 'V', 8, 200, 0, 0, '%5', '%6', 'ADMIN', '2024-04-30 00:00:00', "
        "'A')");
    const QString hours = QStringLiteral("Docentes - Asignatura ") + line.value(3).toString();
    ctx().exec(april.arg(employee, contract, line.value(2).toString(), QStringLiteral("101"), hours,
                         QStringLiteral("C")));
    ctx().exec(april.arg(employee, contract, line.value(2).toString(), QStringLiteral("102"), hours,
                         QStringLiteral("D")));
    ctx().exec(
        april.arg(employee, contract, QString::number(kDemoTransportConcept), QStringLiteral("101"),
                  QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE"), QStringLiteral("D")));
    // Takes a picture of the teacher's rows in a fixed order. As rmt_nove is among the cells, a
    // row that was deleted and written again under a new number would differ as well.
    const auto teachersRows = [&] {
        QStringList out;
        QSqlQuery q(ctx().db());
        q.exec(QStringLiteral("SELECT rmt_nove, nro_cont, cod_conc, sec_conc, can_nove, val_cuot, "
                              "est_nove, obs_erva FROM NM_NOVED") +
               where + QStringLiteral(" ORDER BY rmt_nove"));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 8; ++i)
                cells << q.value(i).toString().trimmed();
            out << cells.join(u'|');
        }
        return out;
    };
    const QStringList before = teachersRows();
    ASSERT_EQ(before.size(), 3);

    // Switched on so that the subsidy step is covered too: April's subsidy row must survive along
    // with the two hour rows.
    form->ChkPagStra->setChecked(true);
    const QString ended = QStringLiteral("La asignación del docente terminó el %1, antes del mes "
                                         "del proceso")
                              .arg(dateToStr(encodeDate(kDemoYear, 4, 30)));
    // The second round shows that the result is stable: the rows are still those from before the
    // first run, and the log holds one entry, not two.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        selectTeachers(employee);
        messages->clearShown();
        accept();
        EXPECT_EQ(messages->texts(), QStringList{kWithErrors});
        EXPECT_EQ(logEntries(), QStringList{entry(code, ended)});
        EXPECT_EQ(teachersRows(), before);
    }
}

TEST_P(ProcessRun, ContractStateIsComparedExactly) {
    struct Case {
        const char* state;
        bool inactive;
    };
    const Case cases[] = {{"R", true}, {"I", true}, {"i", false}, {"A", false}, {"", false}};
    // Assignments without a contract row are left out, since changing the contracts' state cannot
    // make them inactive.
    const int contracted = scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DHODO d WHERE "
                                                 "d.COD_EMPR = 1 AND ") +
                                  withContract().arg(QLatin1Char('d')));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Removes what the previous case wrote. Otherwise hour novelties from an active case could
        // still be counted in an inactive one.
        ctx().exec(QStringLiteral("DELETE FROM NM_NOVED WHERE OBS_ERVA LIKE 'Docentes - %'"));
        ctx().exec(
            QStringLiteral("UPDATE NM_CONTR SET IND_ACTI = '%1'").arg(QLatin1String(c.state)));
        selectTeachers();
        messages->clearShown();
        accept();
        const QStringList log = logEntries();
        const auto inactiveEntries = std::count_if(
            log.begin(), log.end(), [](const QString& e) { return e.endsWith(kInactive); });
        if (c.inactive) {
            // A teacher without a contract row counts as active.
            EXPECT_EQ(inactiveEntries, contracted);
            // The log has these entries and no others, so the teacher without a contract row adds
            // none. That teacher may still get hours, which is why the next check counts
            // contracted novelties only.
            EXPECT_EQ(log.size(), contracted);
            EXPECT_EQ(contractedHourNovelties(), 0);
            EXPECT_EQ(messages->texts(), QStringList{kWithErrors});
            EXPECT_TRUE(form->BitBtnErrores->isEnabled());
        } else {
            // The log as a whole is not required to be empty here, because active teachers can
            // have other problems.
            EXPECT_EQ(inactiveEntries, 0);
            EXPECT_GT(contractedHourNovelties(), 0);
        }
    }
}

TEST_P(ProcessRun, ErrorsButtonPrintsTheLoggedProblems) {
    ctx().exec(QStringLiteral("UPDATE NM_CONTR SET IND_ACTI = 'R'"));
    // With each contract set to R, the first code in order is taken. One inactive teacher is
    // enough to fill the log and enable the button.
    selectTeachers(QString::number(codesWithState(QStringLiteral("'R'")).value(0), 'f', 0));
    accept();
    ASSERT_TRUE(form->BitBtnErrores->isEnabled());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("errores.pdf"));
    report::PdfReportPresenter presenter(pdf);
    // The library keeps a pointer to this local presenter. It is set back to null after the click,
    // because the library outlives the presenter.
    library->setReportPresenter(&presenter);
    messages->clearShown();
    // The host takes the entries the report printed from the form's signal.
    QList<QStringList> shown;
    QObject::connect(form.get(), &TFrmNmDphdn::errorReportShown, form.get(),
                     [&](const QStringList& entries) { shown.append(entries); });
    form->BitBtnErrores->click();
    library->setReportPresenter(nullptr);
    EXPECT_TRUE(messages->shown().isEmpty()) << messages->texts().join(u'\n').toStdString();
    const QString text = PdfProbe(pdf).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Reporte de Errores"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kInactive)) << text.toStdString();
    ASSERT_EQ(shown.size(), 1);
    // The signal must have come once, with the same entries that the form reports. The check for
    // an empty list comes before the loop, which would otherwise pass without testing anything.
    EXPECT_EQ(shown[0], form->errorEntries());
    ASSERT_FALSE(shown[0].isEmpty());
    for (const QString& entry : shown[0])
        EXPECT_TRUE(entry.endsWith(kInactive)) << entry.toStdString();
    EXPECT_EQ(library->gStCodProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(library->gSmCodigoEmpresa, kDemoCompany);
}

TEST_P(ProcessRun, EmptyListStillEmptiesTheLog) {
    leaveEarlierLogRow();
    // Switched on by hand so that the check at the end can see the run switch it off.
    form->BitBtnErrores->setEnabled(true);
    // No teacher has the code -1, so the list is open but empty. That is a valid run, unlike a
    // closed list, which is refused.
    selectTeachers(QStringLiteral("-1"));
    ASSERT_EQ(module->QryNmDhodo->recordCount(), 0);
    messages->clearShown();
    accept();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(earlierLogRows(), 0);
    ASSERT_EQ(messages->shown().size(), 1);
    // Success is shown as Information, whereas the ending with errors uses a Plain message.
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages->shown()[0].text, kSuccess);
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_FALSE(form->gBoError);
}

TEST_P(ProcessRun, ConfirmedCancelStopsBeforeTheNextTeacher) {
    selectTeachers();
    ASSERT_GT(module->QryNmDhodo->recordCount(), 3);
    // The slot takes just the first of the signal's arguments, which Qt allows. It was connected
    // after the one in SetUp and so runs after it: the second teacher is already in the list when
    // its size is checked.
    QObject::connect(form.get(), &TFrmNmDphdn::teacherStarted, form.get(), [this](int position) {
        if (position != 2)
            return;
        auto* progress = form->findChild<TFrmProgress*>();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(),
                  QStringLiteral("Validando Horario Docentes para Novedades"));
        // The figure counts finished teachers, so it reads 1 while the second is starting.
        EXPECT_EQ(progress->figure(),
                  QStringLiteral("1/%1 ").arg(module->QryNmDhodo->recordCount()));
        // A click on Accept that comes through while the run goes on starts nothing.
        EXPECT_FALSE(form->BitBtnAcepta->isEnabled());
        form->BitBtnAcepta->click();
        EXPECT_EQ(started.size(), 2);
        // Queued first, because the click below asks its question before it returns.
        messages->enqueueAnswer(MessageAnswer::Yes);
        progress->BtnCancel->click();
    });
    messages->clearShown();
    accept();
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(form->findChild<TFrmProgress*>(), nullptr);
    EXPECT_TRUE(form->BitBtnAcepta->isEnabled());
    // The run then ends as after the last teacher.
    ASSERT_EQ(messages->shown().size(), 2);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Question);
    // A cancelled run has no message of its own. Which ending appears depends on whether the two
    // teachers processed had errors.
    EXPECT_EQ(messages->shown()[1].text, form->gBoError ? kWithErrors : kSuccess);
}

TEST_P(ProcessRun, InvalidDateEndsTheRun) {
    struct Case {
        const char* name;
        bool validateWeeks;
        bool logEmptied; // the run got as far as the first teacher
    };
    // With week validation the bad date is found before anything is touched: the old log row stays
    // and no teacher starts. Without it the log is emptied and the first teacher is started before
    // the date fails.
    const Case cases[] = {{"with week validation", true, false},
                          {"without week validation", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid date is needed for the selection, which checks it. The bad one is set
        // afterwards; 31/31/2024 is no date in either order of day and month.
        setDate(kDemoYear, 5, 31);
        selectTeachers();
        leaveEarlierLogRow();
        form->BitBtnErrores->setEnabled(true);
        form->ChkValSema->setChecked(c.validateWeeks);
        form->EdtFecProc->setText(QStringLiteral("31/31/2024"));
        const int before = hourNovelties();
        messages->clearShown();
        started.clear();
        accept();
        ASSERT_EQ(messages->shown().size(), 1);
        EXPECT_EQ(messages->shown()[0].kind, MessageKind::Error);
        EXPECT_TRUE(messages->shown()[0].text.contains(QStringLiteral("31/31/2024")))
            << messages->shown()[0].text.toStdString();
        EXPECT_EQ(earlierLogRows(), c.logEmptied ? 0 : 1);
        EXPECT_EQ(started.size(), c.logEmptied ? 1 : 0);
        EXPECT_EQ(form->findChild<TFrmProgress*>(), nullptr);
        // An aborted run does not reach the step that sets this button, so it keeps the state
        // given above.
        EXPECT_TRUE(form->BitBtnErrores->isEnabled());
        EXPECT_EQ(hourNovelties(), before);
        // Leaves the log empty, so that the next case starts with just the one row it inserts
        // itself.
        ctx().exec(QStringLiteral("DELETE FROM GN_DLOGE"));
    }
}

// SetUp sets the date and the weeks but selects nobody. Accept must therefore end in an error
// before the first teacher, even with valid inputs.
TEST_P(ProcessRun, ClosedListIsRefused) {
    messages->clearShown();
    accept();
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(started.isEmpty());
}

VARNEL_INSTANTIATE_DB_TEST(ProcessRun);

} // namespace
} // namespace varnel::test
