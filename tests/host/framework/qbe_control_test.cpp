/*
 * Drives the query-by-example control on a live form, from criteria set in code and from its
 * dialog. Applying turns the criteria into a condition on the form's client dataset and opens it;
 * the tests then compare the rows with a direct count in the database or with known keys. A
 * refused value must leave the dataset as it was. In the dialog tests a timer set before the click
 * acts as the user, because the click does not return while a modal dialog is open.
 */
#include "form_fixture.h"

#include "host/core/scripted_messages.h"

#include "host/runtime/exception.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using varnel::QbeOperator;
using varnel::test::DemoFormTest;

class QbeOnDemo : public DemoFormTest {};
// The cases that look only at the widgets.
class QbeWidgets : public DemoFormTest {};

TEST_P(QbeOnDemo, NarrowsTheTeacherListOfAForm) {
    auto& f = form();
    EXPECT_EQ(f.findChild<varnel::TVLDBQbe*>(QStringLiteral("VLDBQbe1")), f.VLDBQbe1);
    // Typed in lower case on purpose: the comparison ignores letter case, so the rows with DOCNO
    // are found.
    f.VLDBQbe1->setCriterion(QStringLiteral("COD_CARG"), QStringLiteral("="),
                             QStringLiteral("docno"));
    f.VLDBQbe1->setCriterion(QStringLiteral("HOR_SEMA"), QStringLiteral(">"), QStringLiteral("4"));
    f.VLDBQbe1->apply();

    ASSERT_TRUE(f.QryNmDhodo->active());
    const int expected = count(QStringLiteral("COD_CARG = 'DOCNO' AND HOR_SEMA > 4"));
    // Together with the next check this makes sure that the criteria match some rows but not all;
    // otherwise a filter that does nothing could pass.
    ASSERT_GT(expected, 0);
    EXPECT_LT(expected, count(QStringLiteral("1 = 1")));
    EXPECT_EQ(f.QryNmDhodo->recordCount(), expected);
    for (auto* q = f.QryNmDhodo; !q->eof(); q->next()) {
        // The field is fixed at six characters, so the five of DOCNO can come back with a trailing
        // blank.
        EXPECT_EQ(q->fieldByName(QStringLiteral("COD_CARG")).asString().trimmed(),
                  QStringLiteral("DOCNO"));
        EXPECT_GT(q->fieldByName(QStringLiteral("HOR_SEMA")).asInteger(), 4);
    }

    // Without criteria the list shows every row again.
    f.VLDBQbe1->clearCriteria();
    f.VLDBQbe1->apply();
    EXPECT_EQ(f.QryNmDhodo->recordCount(), count(QStringLiteral("1 = 1")));
}

// Values that look like SQL must be compared as plain text. Two rows hold such texts as their
// contract number, so a correct match is told apart from a condition that was broken open.
TEST_P(QbeOnDemo, HostileValuesStayValues) {
    // Doubled quotes stand for single ones, so the stored contract is A' OR '1'='1, which exactly
    // fills the twelve characters of the field.
    ctx().exec(QStringLiteral("INSERT INTO NM_DHODO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG) "
                              "VALUES (1, 901, 'A'' OR ''1''=''1', 'X')"));
    ctx().exec(QStringLiteral("INSERT INTO NM_DHODO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CARG) "
                              "VALUES (1, 902, '--;DROP', 'X')"));
    // Counted after the two inserts and compared again at the end, to show that no value removed
    // or added rows.
    const int rows = count(QStringLiteral("1 = 1"));
    struct Case {
        const char* name;
        QbeOperator op;
        const char* value;
        QList<double> ids;
    };
    // Each list holds the expected COD_EMPL keys. For example, % finds nothing because no contract
    // contains a percent sign; taken as a wildcard it would match every contract.
    const Case cases[] = {
        {"quotes matched literally", QbeOperator::Equals, "a' or '1'='1", {901}},
        {"an injection that would match everything", QbeOperator::Equals, "x' OR '1'='1", {}},
        {"comment marks", QbeOperator::Contains, "--", {902}},
        {"a statement after a quote", QbeOperator::BeginsWith, "'; DROP TABLE NM_DHODO; --", {}},
        {"keywords", QbeOperator::Contains, ";drop", {902}},
        {"a like wildcard", QbeOperator::Contains, "%", {}},
        {"a block comment", QbeOperator::Equals, "/* */", {}},
    };
    auto& f = form();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting a criterion for the same field replaces the one before. If they added up, 902
        // could not be found after the case that matches nothing.
        f.VLDBQbe1->setCriterion(QStringLiteral("NRO_CONT"), c.op, QString::fromUtf8(c.value));
        f.VLDBQbe1->apply();
        EXPECT_EQ(listed(), c.ids);
    }
    EXPECT_EQ(count(QStringLiteral("1 = 1")), rows);
}

// A valid filter is applied first, so that there is an open dataset with known rows to lose.
TEST_P(QbeOnDemo, RefusedValueNamesFieldAndLeavesDataset) {
    auto& f = form();
    f.VLDBQbe1->setCriterion(QStringLiteral("COD_CARG"), QbeOperator::Equals,
                             QStringLiteral("DOCSA"));
    f.VLDBQbe1->apply();
    const QList<double> before = listed();
    const QString textBefore = f.QryNmDhodo->commandText();
    ASSERT_FALSE(before.isEmpty());

    // The earlier criterion on COD_CARG stays set; apply must refuse the whole set because of this
    // one value.
    f.VLDBQbe1->setCriterion(QStringLiteral("COD_EMPL"), QbeOperator::Equals,
                             QStringLiteral("1 OR 1=1"));
    try {
        f.VLDBQbe1->apply();
        ADD_FAILURE() << "accepted";
    } catch (const varnel::Exception& e) {
        // The user sees the field's display label, not its column name.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Identificación")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(f.QryNmDhodo->active());
    // Same text and same rows mean that the refusal came before anything was changed on the
    // dataset.
    EXPECT_EQ(f.QryNmDhodo->commandText(), textBefore);
    EXPECT_EQ(listed(), before);
}

// OnClick runs before the dialog and can veto it by throwing. The error is shown as a message, and
// the dataset is not opened either.
TEST_P(QbeWidgets, OnClickErrorKeepsTheDialogClosed) {
    varnel::ScopedScriptedMessages script;
    auto& f = form();
    f.VLDBQbe1->OnClick = [](QObject*) {
        throw varnel::Exception(QStringLiteral("No ha Asignado una Fecha de Proceso."));
    };
    bool dialogOpened = false;
    // Should a dialog open anyway, note it and close it so that the test goes on.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            d->reject();
        }
    });
    QTest::mouseClick(f.VLDBQbe1, Qt::LeftButton);
    // With no dialog there is no modal loop to run the timer. This gives it its turn while
    // dialogOpened, which it holds by reference, still exists.
    QApplication::processEvents();

    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("No ha Asignado una Fecha de Proceso.")});
    EXPECT_FALSE(f.QryNmDhodo->active());
}

TEST_P(QbeOnDemo, DialogAppliesOrRefusesWhatTheUserTyped) {
    varnel::ScopedScriptedMessages script;
    auto& f = form();
    int onClicks = 0;
    f.VLDBQbe1->OnClick = [&](QObject*) { ++onClicks; };
    // First a value that does not fit (the dialog must stay open), then a good one.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Leaves the lambda only; the checks after the click still run.
        ASSERT_NE(d, nullptr);
        auto* hours = d->findChild<QLineEdit*>(QStringLiteral("Val_HOR_SEMA"));
        auto* position = d->findChild<QLineEdit*>(QStringLiteral("Val_COD_CARG"));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("BtnAceptar"));
        ASSERT_TRUE(hours && position && ok);
        QTest::keyClicks(hours, QStringLiteral("muchas"));
        // "muchas" is no whole number, so the value is refused. The message goes to the script
        // instead of a box that would wait for a click.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        // An empty field sets no criterion, so only the position is left to narrow the list.
        hours->clear();
        QTest::keyClicks(position, QStringLiteral("dochc"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Returns once the second click on the accept button has closed the dialog; the checks below
    // see the final state.
    QTest::mouseClick(f.VLDBQbe1, Qt::LeftButton);

    // One click on the control, one call: accepting twice inside the dialog does not call OnClick
    // again.
    EXPECT_EQ(onClicks, 1);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("Horas Semanales")));
    ASSERT_TRUE(f.QryNmDhodo->active());
    EXPECT_EQ(f.QryNmDhodo->recordCount(), count(QStringLiteral("COD_CARG = 'DOCHC'")));
}

VARNEL_INSTANTIATE_DB_TEST(QbeOnDemo);
VARNEL_INSTANTIATE_WIDGET_TEST(QbeWidgets);

} // namespace
