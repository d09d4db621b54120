/*
 * Drives a date button through real mouse clicks and the modal calendar it opens. Each test first
 * queues what to do with the dialog, then clicks; the click returns only after the dialog has
 * closed and OnClick has run. The results are then read from the button's text, from what the
 * handler recorded, or from the scripted messages.
 */
#include "host/framework/date_button.h"
#include "host/core/scripted_messages.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the calendar dialog once the click has opened it.
void whenCalendarOpens(std::function<void(QDialog*, QCalendarWidget*)> act) {
    // Must be called before the click. The click blocks in the dialog's own event loop, and the
    // zero timer fires inside that loop, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("DlgVlFecha"));
        auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendario"));
        ASSERT_NE(calendar, nullptr);
        act(dialog, calendar);
    });
}

TEST(TVlFecha, PickedDateBecomesTextThenOnClickRuns) {
    varnel::TVlFecha button;
    button.setObjectName(QStringLiteral("VlFecProc"));
    const QDate start(2024, 2, 29);
    button.setTextoFecha(varnel::dateToStr(varnel::fromQDate(start)));
    QString seenInOnClick;
    // The handler copies the text at the moment it runs, so the test can tell that the new date
    // was stored before OnClick and not after it.
    button.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &button);
        seenInOnClick = button.TextoFecha();
    };
    // Captured by reference, which works because the queued action runs during the mouseClick
    // call, while these locals still exist.
    QDate openedOn;
    whenCalendarOpens([&](QDialog* dialog, QCalendarWidget* calendar) {
        openedOn = calendar->selectedDate();
        calendar->setSelectedDate(QDate(2024, 3, 15));
        dialog->accept();
    });
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(openedOn, start);
    const QString expected = varnel::dateToStr(varnel::fromQDate(QDate(2024, 3, 15)));
    EXPECT_EQ(button.TextoFecha(), expected);
    EXPECT_EQ(seenInOnClick, expected);
}

TEST(TVlFecha, GivingUpReportsUnknown) {
    varnel::TVlFecha button;
    button.setTextoFecha(QStringLiteral("no es fecha"));
    int clicks = 0;
    // Counts the runs, since OnClick is expected once even when the dialog is rejected.
    button.OnClick = [&](QObject*) { ++clicks; };
    QDate openedOn;
    whenCalendarOpens([&](QDialog* dialog, QCalendarWidget* calendar) {
        openedOn = calendar->selectedDate();
        dialog->reject();
    });
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(openedOn, QDate::currentDate()); // text that is no date opens on today
    EXPECT_EQ(button.TextoFecha(), QStringLiteral("Unknown"));
    EXPECT_EQ(clicks, 1);
}

TEST(TVlFecha, ErrorInOnClickIsShown) {
    varnel::ScopedScriptedMessages script;
    varnel::TVlFecha button;
    button.OnClick = [](QObject*) { throw varnel::Exception(QStringLiteral("Fecha no válida")); };
    // The dialog still has to be closed for the click to reach OnClick, whose exception must end
    // up as a shown message instead of leaving the click.
    whenCalendarOpens([](QDialog* dialog, QCalendarWidget*) { dialog->reject(); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("Fecha no válida")});
}

} // namespace
