/*
 * Drives a TFrmProgress window and checks its texts, its bar and its cancel flag. Inicializar
 * starts an operation: it shows the window and clears what the previous one left, after which
 * Siguiente, Estado and setProgressBarPosition move the bar. Cancelling asks a question through
 * the message backend, which the tests replace to give their own answers; a yes sets gBoCancel and
 * hides the window. The application title and the message backend outlive a single window, so a
 * test that replaces either puts it back.
 */
#include "process/progress_window.h"

#include "host/core/application.h"
#include "host/core/scripted_messages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace varnel;

struct FigureCase {
    const char* name;
    int maximum;        // given to Inicializar
    int steps;          // Siguiente calls after it
    int position;       // written afterwards when >= 0
    const char* figure; // LblRelacion at the end
};

// The position stays between 0 and the maximum, and figure() writes both with a trailing space.
// With a maximum of 3, four steps give 1, 2, 3 and again 3, so the text ends as "3/3 "; position 9
// on a maximum of 5 is cut to "5/5 ".
TEST(ProgressWindow, Figure) {
    const FigureCase cases[] = {
        {"empty bar", 0, 0, -1, "0/0 "},
        {"first of three", 3, 1, -1, "1/3 "},
        {"second of three", 3, 2, -1, "2/3 "},
        {"last of three", 3, 3, -1, "3/3 "},
        {"a step beyond the last", 3, 4, -1, "3/3 "},
        {"position above the maximum", 5, 0, 9, "5/5 "},
        {"negative maximum is 0", -4, 0, -1, "0/0 "},
        {"steps on an empty bar", 0, 2, -1, "0/0 "},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmProgress window;
        window.Inicializar(c.maximum);
        for (int i = 0; i < c.steps; ++i)
            window.Siguiente(QStringLiteral("paso"));
        // -1 in the table means no direct write, so those cases show the effect of the steps
        // alone.
        if (c.position >= 0)
            window.setProgressBarPosition(c.position);
        EXPECT_EQ(window.figure(), QString::fromLatin1(c.figure));
    }
}

TEST(ProgressWindow, InitialisationShowsAndClears) {
    TFrmProgress window;
    EXPECT_FALSE(window.isVisible());
    // Puts text and a position in place before Inicializar, so that the empty label and the 0
    // checked below prove a reset and not merely a new window. Estado trims its text.
    window.Estado(QStringLiteral("  viejo  "), 2, 4);
    EXPECT_EQ(window.MensajeProgreso(), QStringLiteral("viejo"));
    window.gBoCancel = true;
    window.Inicializar(QStringLiteral("  Título  "), 7);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.gBoCancel);
    EXPECT_EQ(window.lblMensaje->text(), QStringLiteral("Título"));
    EXPECT_TRUE(window.lblSubMensaje->text().isEmpty());
    EXPECT_EQ(window.ProgressBarMax(), 7);
    EXPECT_EQ(window.ProgressBarPosition(), 0);
    EXPECT_EQ(window.figure(), QStringLiteral("0/7 "));

    window.Inicializar(2);
    EXPECT_EQ(window.lblMensaje->text(), QStringLiteral("Procesando Información ..."));
    // Titulo keeps the surrounding spaces, unlike the title passed to Inicializar.
    window.Titulo(QStringLiteral(" sin recortar "));
    EXPECT_EQ(window.lblMensaje->text(), QStringLiteral(" sin recortar "));
    window.Finalizar();
    EXPECT_FALSE(window.isVisible());
}

TEST(ProgressWindow, CaptionIsTheProcessNameOrTheApplicationTitle) {
    application().setTitle(QStringLiteral("Varnel Nómina"));
    TFrmProgress plain;
    plain.Inicializar(1);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Varnel Nómina"));

    TFrmProgress named;
    named.Inicializar(QStringLiteral("  Horario  "), QStringLiteral("Título"), 1);
    EXPECT_EQ(named.TituloProgreso(), QStringLiteral("Horario"));
    EXPECT_EQ(named.windowTitle(), QStringLiteral("Horario"));
    // The title belongs to the application object, not to the window, so it would carry over into
    // later tests.
    application().setTitle(QString());
}

TEST(ProgressWindow, CancelAsksAndOnlyYesRaisesTheFlag) {
    application().setTitle(QStringLiteral("Varnel"));
    ScopedScriptedMessages messages;
    TFrmProgress window;
    window.Inicializar(3);

    // The answer has to be queued before the click, because the question is asked and answered
    // inside click().
    messages->enqueueAnswer(MessageAnswer::No);
    window.BtnCancel->click();
    EXPECT_FALSE(window.gBoCancel);
    EXPECT_TRUE(window.isVisible());
    // An ASSERT, so that a missing question ends the test before shown()[0] is read from an empty
    // list.
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_EQ(messages->shown()[0].kind, MessageKind::Question);
    EXPECT_EQ(messages->shown()[0].title, QStringLiteral("Varnel"));
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Esta seguro de cancelar el proceso?"));

    messages->enqueueAnswer(MessageAnswer::Yes);
    window.BtnCancel->click();
    EXPECT_TRUE(window.gBoCancel);
    EXPECT_FALSE(window.isVisible());

    // Showing it again starts a new operation.
    window.Inicializar(3);
    EXPECT_FALSE(window.gBoCancel);
    application().setTitle(QString());
}

// Regression: the window had minimise and maximise buttons, and its close hid it while the
// operation went on with no way left to cancel it.
TEST(ProgressWindow, AFixedDialogWhoseCloseAndEscapeAreItsCancel) {
    TFrmProgress window;
    EXPECT_EQ(window.windowType(), Qt::Dialog);
    EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), QSize(585, 98));
    EXPECT_EQ(window.maximumSize(), QSize(585, 98));

    ScopedScriptedMessages messages;
    window.Inicializar(3);
    messages->enqueueAnswer(MessageAnswer::No);
    // QWidget::close() returns false when the close event is refused, which is how the window
    // stays open after a no.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.gBoCancel);
    messages->enqueueAnswer(MessageAnswer::No);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.gBoCancel);
    ASSERT_EQ(messages->shown().size(), 2);
    EXPECT_EQ(messages->shown()[1].text, QStringLiteral("Esta seguro de cancelar el proceso?"));

    messages->enqueueAnswer(MessageAnswer::Yes);
    EXPECT_FALSE(window.close()); // hidden by the cancel, never closed under the operation
    EXPECT_TRUE(window.gBoCancel);
    EXPECT_FALSE(window.isVisible());
    // Once cancelled nothing asks again.
    EXPECT_TRUE(window.askCancel());
    // Still the three questions answered no, no and yes: askCancel returned true from the earlier
    // cancel without a fourth.
    EXPECT_EQ(messages->shown().size(), 3);
}

// A second close while the question is up (its own event loop) asks nothing more.
TEST(ProgressWindow, TheQuestionIsAskedOnceAtATime) {
    struct Reentrant : MessageBackend {
        TFrmProgress* window = nullptr;
        int asked = 0;
        MessageAnswer show(MessageKind, const QString&, const QString&) override {
            ++asked;
            // Both calls arrive while the first question is still unanswered. If either asked
            // again, show would re-enter itself without end, as it repeats them on each call.
            window->close();
            window->BtnCancel->click();
            return MessageAnswer::Yes;
        }
    };
    TFrmProgress window;
    window.Inicializar(3);
    auto backend = std::make_unique<Reentrant>();
    // Ownership moves to setMessageBackend below, so this plain pointer is valid only while the
    // backend is installed; asked is read before the previous one returns.
    Reentrant* reentrant = backend.get();
    reentrant->window = &window;
    std::unique_ptr<MessageBackend> previous = setMessageBackend(std::move(backend));
    window.BtnCancel->click();
    EXPECT_EQ(reentrant->asked, 1);
    EXPECT_TRUE(window.gBoCancel);
    setMessageBackend(std::move(previous));
}

TEST(ProgressWindow, EstadoWithATotalMovesTheBar) {
    TFrmProgress window;
    window.Inicializar(10);
    window.Estado(QStringLiteral("a"), 4);
    EXPECT_EQ(window.figure(), QStringLiteral("4/10 "));
    // A third argument replaces the maximum along with the position, and the position may go back:
    // 4 of 10 becomes 3 of 6.
    window.Estado(QStringLiteral("b"), 3, 6);
    EXPECT_EQ(window.figure(), QStringLiteral("3/6 "));
    window.Estado(QStringLiteral("c"), 5, 0); // 0 keeps the maximum
    EXPECT_EQ(window.figure(), QStringLiteral("5/6 "));
    EXPECT_EQ(window.lblSubMensaje->text(), QStringLiteral("c"));
}

} // namespace
