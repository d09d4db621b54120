/*
 * Checks the process form around the run: its state after creation, its layout and tab order, the
 * validation of its inputs, and what happens when the company changes or the form is closed
 * mid-run. Handlers called directly throw an Exception, which the tests catch; clicks and focus
 * events go through the application's error display and are checked with scripted messages. The
 * teacher query is the state most cases turn on: a selection opens it, a change of company closes
 * it, and Accept refuses to run while it is closed.
 */
#include "tests/process/process_fixture.h"

#include "host/framework/date_button.h"
#include "host/framework/db_grid.h"
#include "host/runtime/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace varnel::test {
namespace {

class ProcessForm : public ProcessFormTest {};
// The cases that look only at the widgets.
class ProcessFormWidgets : public ProcessFormTest {};

TEST_P(ProcessForm, DefaultsAfterCreation) {
    EXPECT_EQ(form->EdtFecProc->text(), dateToStr(today()));
    EXPECT_EQ(form->CBxNroSema->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(form->ChkValSema->isChecked());
    EXPECT_FALSE(form->ChkPagStra->isChecked());
    EXPECT_FALSE(form->BitBtnErrores->isEnabled());
    EXPECT_FALSE(form->gBoError);
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("GESTION ADMON. DE REC. HUMANOS - Nómina - Proceso de Horario "
                             "Docentes a Novedades"));
    EXPECT_EQ(Ugnproce::gStNombProg, QStringLiteral("VNmDphdn"));
    EXPECT_EQ(module->gStDriver, ctx().driver());
    EXPECT_EQ(module->gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(form->reportModules(), (QList<QObject*>{module.get(), library.get()}));
    // The company handler opened the company's subsidy concept.
    ASSERT_TRUE(module->QryNmParco->active());
    EXPECT_EQ(module->QryNmParco->fieldByName(QStringLiteral("COD_TRAN")).asInteger(),
              kDemoTransportConcept);
    EXPECT_FALSE(module->QryNmDhodo->active());
}

TEST_P(ProcessFormWidgets, ControlsTheirPlacesAndTabOrder) {
    EXPECT_EQ(form->Panel1->geometry(), QRect(29, 16, 573, 57));
    // The panel's controls stand in its own coordinates and wholly inside it.
    EXPECT_EQ(form->EdtFecProc->geometry(), QRect(85, 18, 80, 22));
    EXPECT_EQ(form->CBxNroSema->geometry(), QRect(314, 18, 47, 22));
    EXPECT_EQ(form->ChkValSema->geometry(), QRect(387, 11, 174, 17));
    EXPECT_EQ(form->ChkPagStra->geometry(), QRect(387, 28, 166, 17));
    // Direct children only, because their geometry is relative to the panel; a deeper widget's
    // would be relative to its own parent.
    for (QWidget* child : form->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form->Panel1->rect().contains(child->geometry()))
            << child->objectName().toStdString();
    EXPECT_EQ(form->DBGNmDhodo->geometry(), QRect(29, 100, 573, 135));
    EXPECT_EQ(form->BitBtnErrores->geometry(), QRect(231, 9, 75, 25));
    EXPECT_EQ(form->BitBtnErrores->text(), QStringLiteral("&Errores"));
    EXPECT_EQ(form->CBxNroSema->count(), 5);
    EXPECT_EQ(form->VlFecProc->toolTip(), QStringLiteral("Fecha Proceso"));
    // The tab stops in order, from the panel's first control round to it again; the date button
    // and the scroll box are none.
    const QList<QWidget*> expected = {form->ChkValSema,   form->EdtFecProc,     form->CBxNroSema,
                                      form->ChkPagStra,   form->ChkVistaPrevia, form->DBGNmDhodo,
                                      form->BitBtnAcepta, form->BitBtnErrores,  form->BitBtnCancela,
                                      form->BitBtnAyuda,  form->BitBtnRegistro, form->cmbEmpresa,
                                      form->VLDBQbe1,     form->ChkValSema};
    QList<QWidget*> stops = {form->ChkValSema};
    QWidget* w = form->ChkValSema;
    // Follows Qt's focus chain from the first check box until as many stops are found as expected.
    // The expected list ends with that same check box, so the walk must come full circle. The
    // limit of 500 steps ends the loop when too few stops exist.
    for (int step = 0; step < 500 && stops.size() < expected.size(); ++step) {
        w = w->nextInFocusChain();
        const bool inner = w->parentWidget() == form->CBxNroSema; // the combo's own line edit
        // The chain also holds widgets that Tab skips, such as those with NoFocus, and may leave
        // the form. Such widgets are passed over without ending the walk.
        if ((w->focusPolicy() & Qt::TabFocus) && !inner && form->isAncestorOf(w))
            stops.append(w);
    }
    // Compares names rather than pointers, so that a failure prints a readable order.
    const auto names = [](const QList<QWidget*>& widgets) {
        QStringList out;
        for (const QWidget* w : widgets)
            out << w->objectName();
        return out.join(u' ').toStdString();
    };
    EXPECT_EQ(names(stops), names(expected));
    EXPECT_EQ(form->VlFecProc->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->ScrollBox->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(form->VlFecProc->autoRaise());
    // Alt+E is the errors button's; the company selector answers to Alt+M.
    EXPECT_EQ(form->LblEmpresa->text(), QStringLiteral("E&mpresa"));
}

// Regression: a company chosen after the selection kept the other company's teachers, and
// Accept ran them in the new company.
TEST_P(ProcessForm, ChoosingAnotherCompanyClosesTheSelection) {
    setDate(kDemoYear, 5, 31);
    selectTeachers();
    ASSERT_TRUE(module->QryNmDhodo->active());
    // Counted over the whole table, whatever the company, so a novelty written for either company
    // would show.
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED"));
    form->selectCompany(kDemoSecondCompany);
    EXPECT_FALSE(module->QryNmDhodo->active());
    EXPECT_EQ(form->LblCantidadRegistros->text(), QStringLiteral("Selección de Docentes (0 Reg.)"));
    // The handler is called directly, so the refusal arrives as an exception. ADD_FAILURE reports
    // the case in which it returns normally.
    try {
        form->BitBtnAceptaClick(form->BitBtnAcepta);
        ADD_FAILURE() << "the run started";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("No ha Seleccionado los Docentes a Procesar")));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVED")), before);
}

// Regression: closing the form inside the run destroyed it under the run (a crash). Now the
// close asks the progress window's question; Yes stops the run after the teacher in progress
// and the form closes once the run is over; No changes nothing.
TEST_P(ProcessForm, ClosingDuringARunAsksAndClosesOnlyAfterTheRun) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        bool stops;
    };
    const Case cases[] = {{"no", MessageAnswer::No, false}, {"yes", MessageAnswer::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->show();
        setDate(kDemoYear, 5, 31);
        selectTeachers();
        const int total = module->QryNmDhodo->recordCount();
        // More than three teachers are needed for stopping after the second to differ from
        // reaching the end.
        ASSERT_GT(total, 3);
        ScopedScriptedMessages messages;
        // The answer is queued before the run because close() asks its question from within the
        // signal handler and needs the reply there.
        messages->enqueueAnswer(c.answer);
        int reached = 0;
        // Starts as true so that the check below also fails if the second teacher is never reached
        // and close() is never called.
        bool closedInside = true;
        // The lambda runs inside the run, at the start of each teacher. close() must return false
        // for both answers and the run must still be going afterwards. With Yes the second teacher
        // is the last one started; with No the position goes on to the total.
        const auto connection = QObject::connect(form.get(), &TFrmNmDphdn::teacherStarted,
                                                 [&](int position, int, double) {
                                                     reached = position;
                                                     if (position == 2)
                                                         closedInside = form->close();
                                                     EXPECT_TRUE(form->running());
                                                 });
        form->BitBtnAceptaClick(form->BitBtnAcepta);
        // The lambda refers to locals of this round, so it must be disconnected before they go out
        // of scope and the next round starts another run.
        QObject::disconnect(connection);
        EXPECT_FALSE(closedInside);
        EXPECT_FALSE(form->running());
        EXPECT_EQ(reached, c.stops ? 2 : total);
        ASSERT_GE(messages->shown().size(), 2);
        EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Esta seguro de cancelar el proceso?"));
        EXPECT_TRUE(form->isVisible()); // the close waits for the run's end
        // After Yes the close is only pending when the click returns; handling the waiting events
        // carries it out. After No the same call leaves the form visible.
        QCoreApplication::processEvents();
        EXPECT_EQ(form->isVisible(), !c.stops);
    }
}

TEST_P(ProcessForm, GridColumnsAndWidths) {
    selectTeachers();
    const QStringList expected = {"COD_EMPL", "DtfNmbEmpleado", "DtfApeEmpleado", "NRO_CONT",
                                  "COD_CARG", "COD_CCOS",       "COD_TNOM",       "FEC_REIN",
                                  "PER_ACAD", "FEC_VENC",       "COD_CADO",       "HOR_SEMA",
                                  "SUE_BASI", "IND_ACTI"};
    const auto columns = form->DBGNmDhodo->columns();
    // Asserted because the loop uses one index for both lists.
    ASSERT_EQ(columns.size(), expected.size());
    for (int i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(columns[i].fieldName, expected[i]);
        // The titles come from the fields' display labels, so a changed label in the dataset
        // changes the grid as well.
        EXPECT_EQ(columns[i].title, module->QryNmDhodo->fieldByName(expected[i]).displayLabel());
        // The widths of these two columns are not checked here; the other twelve have 64.
        if (expected[i] != QLatin1String("COD_EMPL") && expected[i] != QLatin1String("COD_CADO")) {
            EXPECT_EQ(form->DBGNmDhodo->columnWidth(i), 64);
        }
    }
    EXPECT_EQ(form->DBGNmDhodo->model()->rowCount(), module->QryNmDhodo->recordCount());
    EXPECT_TRUE(form->LblCantidadRegistros->text().contains(
        QString::number(module->QryNmDhodo->recordCount())));
}

TEST_P(ProcessFormWidgets, WeeksComboOnExit) {
    struct Case {
        const char* text;
        bool refused;
    };
    // The text is matched exactly, not read as a number: "02", " 2" and "2 " would each convert to
    // 2 and are still refused, as are 0, 6 and an empty box.
    const Case cases[] = {{"1", false}, {"3", false}, {"5", false}, {" 2", true}, {"02", true},
                          {"6", true},  {"0", true},  {"", true},   {"2 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->CBxNroSema->setCurrentText(QString::fromLatin1(c.text));
        if (c.refused) {
            try {
                form->CBxNroSemaExit(form->CBxNroSema);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("El Nro. de Semanas a Asignar Debe Estar "
                                                      "Entre 1 y 5 Unicamente."));
            }
            // The refusal does two things: it throws, and it puts the box back to "1", so the form
            // is left with a valid number of weeks.
            EXPECT_EQ(form->CBxNroSema->currentText(), QStringLiteral("1"));
        } else {
            EXPECT_NO_THROW(form->CBxNroSemaExit(form->CBxNroSema));
            EXPECT_EQ(form->CBxNroSema->currentText(), QString::fromLatin1(c.text));
        }
    }
}

TEST_P(ProcessFormWidgets, LeavingTheWeeksComboShowsTheMessage) {
    ScopedScriptedMessages messages;
    form->CBxNroSema->setCurrentText(QStringLiteral("7"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the event at once and needs no visible window or real focus. It goes to
    // the combo's inner line edit, which is where typing takes place. The error that the test
    // above catches as an exception must appear here as a single message.
    QCoreApplication::sendEvent(form->CBxNroSema->lineEdit(), &out);
    EXPECT_EQ(form->CBxNroSema->currentText(), QStringLiteral("1"));
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Error);
}

TEST_P(ProcessForm, SelectionChecksTheDateFirst) {
    const auto badFormat = [](const QString& text) {
        return QStringLiteral("La Fecha [") + text +
               QStringLiteral("] Asignada como de Proceso ... No Corresponde al Formato.");
    };
    // 31 February in the regional order of day, month and year.
    const QString noSuchDay =
        dateToStr(encodeDate(2024, 2, 28)).replace(QStringLiteral("28"), QStringLiteral("31"));
    struct Case {
        const char* name;
        QString text;
        QString message; // empty: the list opens
    };
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("No ha Asignado una Fecha de Proceso.")},
        {"no date", QStringLiteral("mañana"), badFormat(QStringLiteral("mañana"))},
        {"a day that does not exist", noSuchDay, badFormat(noSuchDay)},
        {"a date", dateToStr(encodeDate(2024, 4, 30)), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed in each round so that active() tells what this selection did and not what an
        // earlier one left open.
        module->QryNmDhodo->close();
        form->EdtFecProc->setText(c.text);
        // Stays empty when nothing is thrown, which is what the row with a valid date expects. The
        // one comparison thus covers both outcomes.
        QString message;
        try {
            selectTeachers();
        } catch (const Exception& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(module->QryNmDhodo->active(), c.message.isEmpty());
    }
}

// Typing in the box updates the button at once, while the button's date reaches the box through
// the click handler. Neither an empty box nor the unknown text may wipe the other side's date.
TEST_P(ProcessFormWidgets, DateBoxAndDateButtonFollowEachOther) {
    setDate(2024, 5, 31);
    EXPECT_EQ(form->VlFecProc->TextoFecha(), dateToStr(encodeDate(2024, 5, 31)));
    form->EdtFecProc->clear(); // an empty box leaves the button's date alone
    EXPECT_EQ(form->VlFecProc->TextoFecha(), dateToStr(encodeDate(2024, 5, 31)));

    setDate(2024, 5, 31);
    form->VlFecProc->setTextoFecha(TVlFecha::unknownText()); // the user gave up
    form->VlFecProcClick(form->VlFecProc);
    EXPECT_EQ(form->EdtFecProc->text(), dateToStr(encodeDate(2024, 5, 31)));

    // With a real date on the button, the same handler replaces 31 May in the box with 14 June.
    form->VlFecProc->setTextoFecha(dateToStr(encodeDate(2024, 6, 14)));
    form->VlFecProcClick(form->VlFecProc);
    EXPECT_EQ(form->EdtFecProc->text(), dateToStr(encodeDate(2024, 6, 14)));
}

TEST_P(ProcessFormWidgets, InputsAreReadFromTheControls) {
    // Read through the ProcessInputs base. The date text is passed on as typed, so "texto" comes
    // back unchanged and validation has to happen elsewhere. The payment date comes from the field
    // gDtFecPago and not from a control.
    ProcessInputs& inputs = *form;
    form->EdtFecProc->setText(QStringLiteral("texto"));
    form->CBxNroSema->setCurrentText(QStringLiteral("4"));
    form->ChkValSema->setChecked(true);
    form->ChkPagStra->setChecked(true);
    form->gDtFecPago = encodeDate(2024, 3, 1);
    EXPECT_EQ(inputs.processDateText(), QStringLiteral("texto"));
    EXPECT_EQ(inputs.weeksText(), QStringLiteral("4"));
    EXPECT_TRUE(inputs.validateWeeks());
    EXPECT_TRUE(inputs.payTransportSubsidy());
    EXPECT_EQ(inputs.paymentDate(), encodeDate(2024, 3, 1));
}

// TEST_P cases run only for the parameters given by an instantiation, so a new suite in this file
// needs a line here too.
VARNEL_INSTANTIATE_DB_TEST(ProcessForm);
VARNEL_INSTANTIATE_WIDGET_TEST(ProcessFormWidgets);

} // namespace
} // namespace varnel::test
