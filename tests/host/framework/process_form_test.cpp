/*
 * Exercises the base process form as its user and its derived forms meet it: creation, choice of
 * company, resizing, report modules and help. Each test gets its form from the shared fixture, and
 * what it prepares in the database or the login globals must come before the first form() call,
 * because creation reads both. The company tests follow one path: the selector moves, the base
 * sets the application tag, and the derived handler records it.
 */
#include "form_fixture.h"

#include "host/core/scripted_messages.h"
#include "host/framework/notes_control.h"

#include "host/runtime/exception.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::test::DemoFormTest;

class ProcessFormOnDemo : public DemoFormTest {
protected:
    void addSecondCompany() {
        // The demo has a company 2 of its own; this one stands in its place.
        ctx().exec(QStringLiteral("DELETE FROM GN_EMPRE WHERE COD_EMPR = 2"));
        ctx().exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) "
                                  "VALUES (2, 'COLEGIO SEGUNDO', '800', 170)"));
    }
};

// The cases that look only at the widgets.
class ProcessFormWidgets : public DemoFormTest {};

// Components are looked up by object name, so renaming one breaks code that finds it this way even
// though the members still compile.
TEST_P(ProcessFormOnDemo, ControlsAreFoundByComponentName) {
    auto& f = form();
    for (const char* name :
         {"BitBtnAcepta", "BitBtnCancela", "BitBtnAyuda", "VLDBQbe1", "NotasVarnel", "cmbEmpresa",
          "ScrollBox", "PnlBotones", "DCOMCnction", "DtsFrm", "QryGnEmpre"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(f.findChild<QObject*>(QString::fromLatin1(name)), nullptr);
    }
    EXPECT_TRUE(f.DCOMCnction->connected());
    EXPECT_EQ(f.DtsFrm->dataSet(), f.QryNmDhodo);
}

// The recorded list must be {2} and not {1, 2}: creation may not pass through another company
// first, because each change runs the handlers of the derived form.
TEST_P(ProcessFormOnDemo, CreationSelectsTheLoginCompanyOnce) {
    addSecondCompany();
    // Works only because form() has not been called yet.
    Ugnproce::gStParEmp = QStringLiteral("2");
    auto& f = form();
    EXPECT_EQ(f.companyChanges, QList<int>{2});
    EXPECT_EQ(varnel::application().companyCode(), 2);
    EXPECT_EQ(f.QryGnEmpre->fieldByName(QStringLiteral("NOM_EMPR")).asString(),
              QStringLiteral("COLEGIO SEGUNDO"));
}

TEST_P(ProcessFormOnDemo, ChangingTheCompanySetsTheTagAndFiresTheHandler) {
    addSecondCompany();
    auto& f = form();
    ASSERT_EQ(f.companyChanges, QList<int>{1});
    // With exactly two entries, one key press down from company 1 must land on company 2.
    ASSERT_EQ(f.cmbEmpresa->count(), 2);

    // As the user does it: the selector's next item.
    f.cmbEmpresa->setFocus();
    QTest::keyClick(f.cmbEmpresa, Qt::Key_Down);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(f.companyChanges, (QList<int>{1, 2}));
    EXPECT_EQ(varnel::application().tag(), 2);
    EXPECT_EQ(f.QryGnEmpre->fieldByName(QStringLiteral("COD_EMPR")).asInteger(), 2);

    // A choice made from code fires the handler just like one made by the user.
    f.selectCompany(1);
    EXPECT_EQ(f.companyChanges, (QList<int>{1, 2, 1}));
    EXPECT_EQ(varnel::application().tag(), 1);
    // An unknown company is refused before the tag changes, so company 1 stays in force.
    EXPECT_THROW(f.selectCompany(99), varnel::Exception);
    EXPECT_EQ(varnel::application().tag(), 1);
}

// A session whose company has no row gets no form at all, and the message carries the code that
// was looked for.
TEST_P(ProcessFormOnDemo, UnknownLoginCompanyFailsTheCreation) {
    Ugnproce::gStParEmp = QStringLiteral("77");
    try {
        form();
        ADD_FAILURE() << "created";
    } catch (const varnel::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("La Empresa [77] de la sesión no existe."));
    }
}

TEST_P(ProcessFormWidgets, ResizeAndReportModules) {
    auto& f = form();
    f.CambiarTamano(700, 420);
    EXPECT_EQ(f.size(), QSize(700, 420));
    // Changes the height alone; the width of 700 from the call before stays.
    f.CambiarAltura(300);
    EXPECT_EQ(f.size(), QSize(700, 300));

    QObject first, second;
    // The second argument is the last index, not the number of modules: two modules go with 1.
    // Passing 2 is refused below, and the list set here survives.
    f.DwAsignarRptPreview({&first, &second}, 1);
    EXPECT_EQ(f.reportModules(), (QList<QObject*>{&first, &second}));
    EXPECT_THROW(f.DwAsignarRptPreview({&first, &second}, 2), varnel::Exception);
    EXPECT_EQ(f.reportModules().size(), 2);
}

TEST_P(ProcessFormWidgets, HelpShowsTheNotes) {
    varnel::ScopedScriptedMessages script;
    auto& f = form();
    f.NotasVarnel->setTituloForma(QStringLiteral("Proceso de Horario Docentes a Novedades"));
    f.NotasVarnel->setForma(QStringLiteral("FrmNmDphdn"));
    QTest::mouseClick(f.BitBtnAyuda, Qt::LeftButton);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("FrmNmDphdn")));
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Proceso de Horario Docentes a Novedades"));
}

// A TEST_P suite runs only once it is instantiated, so a new suite needs a line of its own here.
VARNEL_INSTANTIATE_DB_TEST(ProcessFormOnDemo);
VARNEL_INSTANTIATE_WIDGET_TEST(ProcessFormWidgets);

} // namespace
