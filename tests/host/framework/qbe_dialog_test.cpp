/*
 * Drives the dialog as a user would, with real key events on its line edits, and checks what
 * reaches the callback. Criterion editors are found by object name, "Val_" plus the field name, so
 * renaming them breaks these tests.
 */
#include "host/framework/qbe_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Regression: Enter in a criterion pressed "Limpiar" and wiped the criteria.
TEST(QbeDialog, EnterInACriterionAcceptsAndKeepsIt) {
    // Each call of the callback adds one list, so a size of 1 later proves that it ran exactly
    // once. It is declared before the dialog because the lambda holds a reference to it.
    QList<QList<QbeCriterion>> applied;
    QbeDialog dialog({{QStringLiteral("COD_EMPL"), QStringLiteral("Identificación")},
                      {QStringLiteral("NRO_CONT"), QStringLiteral("Nro. Contrato")}},
                     {}, [&](const QList<QbeCriterion>& criteria) { applied.append(criteria); });
    dialog.show();
    auto* value = dialog.findChild<QLineEdit*>(QStringLiteral("Val_NRO_CONT"));
    ASSERT_NE(value, nullptr);
    QTest::keyClicks(value, QStringLiteral("HC01"));
    QTest::keyClick(value, Qt::Key_Return);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(value->text(), QStringLiteral("HC01"));
    ASSERT_EQ(applied.size(), 1);
    // COD_EMPL was left blank, so it must not appear among the criteria handed over.
    ASSERT_EQ(applied[0].size(), 1);
    EXPECT_EQ(applied[0][0].fieldName, QStringLiteral("NRO_CONT"));
    EXPECT_EQ(applied[0][0].value, QStringLiteral("HC01"));
    // A QPushButton inside a QDialog is autoDefault unless told otherwise, and Enter could then
    // press the wrong one. Every button but BtnAceptar must have both flags off.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        const bool ok = button->objectName() == QLatin1String("BtnAceptar");
        EXPECT_EQ(button->isDefault(), ok);
        EXPECT_EQ(button->autoDefault(), ok);
    }
}

TEST(QbeDialog, OpensWithTheFocusInTheFirstCriterion) {
    QbeDialog dialog({{QStringLiteral("COD_EMPL"), QStringLiteral("Identificación")}}, {},
                     [](const QList<QbeCriterion>&) {});
    // The dialog is never shown here; focusWidget() still answers, since it tells which child
    // would get the focus.
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("Val_COD_EMPL")));
}

} // namespace
} // namespace varnel
