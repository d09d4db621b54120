/*
 * Checks how messages and handler errors reach the user through three backends. A scripted
 * backend, in force while its scope object lives, records each message and supplies the answers,
 * so nothing waits for a person. The screen backend opens real modal boxes, which a timer inspects
 * and closes from inside their own event loop. The default backend writes to the standard streams.
 * Handler errors take the same path: the guard catches what a handler throws and passes its text
 * on as an error message.
 */
#include "host/framework/error_display.h"
#include "host/framework/message_dialogs.h"
#include "host/core/scripted_messages.h"

#include "host/runtime/exception.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using varnel::MessageAnswer;
using varnel::MessageKind;

// One answer is queued for two questions: the first takes the Yes, the second finds the queue
// empty and gets No.
TEST(Messages, QuestionsAnswerFromTheScriptThenNo) {
    varnel::ScopedScriptedMessages script;
    script->enqueueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(varnel::askYesNo(QStringLiteral("Esta seguro de cancelar el proceso?"),
                                 QStringLiteral("T")));
    EXPECT_FALSE(varnel::askYesNo(QStringLiteral("Otra vez?"), QStringLiteral("T")));
    varnel::showInformation(QStringLiteral("Proceso Terminado Exitosamente"));
    varnel::showMessage(QStringLiteral("Proceso Terminado con Errores"));

    const auto& shown = script->shown();
    // Stops the test here on a wrong count, since the lines below index up to shown[3].
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, MessageKind::Question);
    EXPECT_EQ(shown[0].answer, MessageAnswer::Yes);
    EXPECT_EQ(shown[0].title, QStringLiteral("T"));
    EXPECT_EQ(shown[1].answer, MessageAnswer::No);
    EXPECT_EQ(shown[2].kind, MessageKind::Information);
    EXPECT_EQ(shown[3].kind, MessageKind::Plain);
    EXPECT_EQ(shown[3].text, QStringLiteral("Proceso Terminado con Errores"));
}

// Whatever a handler throws, guard must return false and show exactly one error. An exception
// without a text, such as the thrown 42, gets a fixed one.
TEST(Messages, HandlerErrorsReachTheDisplayAndStopThere) {
    varnel::ScopedScriptedMessages script;
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* text;
    };
    const Case cases[] = {
        {"system exception",
         [] { throw varnel::Exception(QStringLiteral("No ha Asignado una Fecha de Proceso.")); },
         "No ha Asignado una Fecha de Proceso."},
        {"standard exception", [] { throw std::runtime_error("fallo en ñandú"); },
         "fallo en ñandú"},
        {"anything else", [] { throw 42; }, "Error desconocido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script outlives the loop, so without this the size check would count the messages of
        // earlier cases as well.
        script->clearShown();
        EXPECT_FALSE(varnel::guard(c.raise));
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].kind, MessageKind::Error);
        // The text of a standard exception is plain bytes; the ñ and ú in the second case show
        // that they are read as UTF-8.
        EXPECT_EQ(script->shown()[0].text, QString::fromUtf8(c.text));
    }
    // True means that the handler ran through without throwing.
    EXPECT_TRUE(varnel::guard([] {}));
}

// Qt does not support exceptions that leave a slot, so the wrapper made by connectHandler has to
// catch this one before control returns to the button.
TEST(Messages, ErrorOfAClickedButtonIsShownNotPropagated) {
    varnel::ScopedScriptedMessages script;
    QPushButton button;
    varnel::connectHandler(&button, &QPushButton::clicked, &button,
                           [] { throw varnel::Exception(QStringLiteral("Mal")); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("Mal")});
}

TEST(Messages, ScreenBoxesShowTheTextAsWrittenWithTheirIconAndButtons) {
    // A typed value with markup in it must read as typed, not be rendered away.
    const QString text = QStringLiteral("El valor [<b>x</b>] no es válido para el campo Cargo.");
    struct Case {
        const char* name;
        MessageKind kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {"information", MessageKind::Information, QMessageBox::Information, QMessageBox::Ok,
         QMessageBox::Ok, MessageAnswer::Ok},
        {"plain", MessageKind::Plain, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok,
         MessageAnswer::Ok},
        {"question answered yes", MessageKind::Question, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageAnswer::Yes},
        {"question answered no", MessageKind::Question, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, MessageAnswer::No},
        {"error", MessageKind::Error, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
         MessageAnswer::Ok},
    };
    varnel::ScreenMessages screen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // show() blocks until its box is closed. The timer is therefore set beforehand and fires
        // within the box's own event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT here returns from the lambda only, not from the test; seen then
            // stays false and the check after show() fails too.
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Varnel"));
            EXPECT_EQ(box->text(), text);
            // With Qt's default automatic format, the <b> in the text could be taken for markup
            // and the brackets around x would lose their tags.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            // The click ends the modal loop and decides the answer that show() returns.
            box->button(c.press)->click();
        });
        EXPECT_EQ(screen.show(c.kind, QStringLiteral("Varnel"), text), c.answer);
        EXPECT_TRUE(seen);
    }
}

// Errors go to standard error and other messages to standard output, so output that is piped on
// stays free of errors. With nobody to ask, a question is printed with the answer it takes, No.
TEST(Messages, WithoutScreenErrorsGoToStandardError) {
    // The default backend, as the headless host gets it.
    ASSERT_FALSE(varnel::hasScreen());
    // Both streams are captured before the first message, so that a text landing in the wrong one
    // is noticed.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    varnel::showErrorMessage(QStringLiteral("Sin conexión"));
    varnel::showInformation(QStringLiteral("Listo"));
    EXPECT_FALSE(varnel::askYesNo(QStringLiteral("Esta seguro de cancelar el proceso?")));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Sin conexión"), std::string::npos);
    EXPECT_EQ(err.find("Listo"), std::string::npos);
    EXPECT_NE(out.find("Listo"), std::string::npos);
    EXPECT_NE(out.find("Esta seguro de cancelar el proceso? [No]"), std::string::npos);
}

} // namespace
