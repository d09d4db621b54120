#include "tests/gui/gui_session.h"
#include "tests/gui/x_display.h"
#include "tests/host/app/demo_database.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace varnel::test {
namespace {

const QString kDate = QStringLiteral("30/11/2026");
const QString kCancelQuestion = QStringLiteral("Pregunta: Esta seguro de cancelar el proceso?");
const QString kFinished = QStringLiteral("Mensaje: Proceso Terminado con Errores");
const QString kProgressTitle = QStringLiteral("^Validando Horario Docentes para Novedades$");

// The novelties of company 1 that the process wrote for the user PRUEBA, per teacher: the ids
// of the rows. A teacher rewritten by a run gets new ids; one the run did not reach keeps his.
using Written = QMap<double, QSet<qint64>>;

Written written(const DbContext& ctx, int company = 1) {
    Written out;
    QSqlQuery q(ctx.db());
    q.prepare(QStringLiteral("SELECT COD_EMPL, RMT_NOVE FROM NM_NOVED WHERE COD_EMPR = ? AND "
                             "ACT_USUA = 'PRUEBA'"));
    q.addBindValue(company);
    EXPECT_TRUE(q.exec());
    while (q.next())
        out[q.value(0).toDouble()].insert(q.value(1).toLongLong());
    return out;
}

// The teachers whose rows `after` holds anew, and whether each has as many rows as before: a
// teacher cut off in the middle would have fewer, or none.
struct Comparison {
    int rewritten = 0;
    QStringList differentCount;
};

Comparison compare(const Written& before, const Written& after) {
    Comparison c;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QSet<qint64> now = after.value(it.key());
        if (now != it.value())
            ++c.rewritten;
        if (now.size() != it.value().size())
            c.differentCount.append(QString::number(it.key(), 'f', 0));
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            c.differentCount.append(QString::number(it.key(), 'f', 0));
    return c;
}

class GuiTest : public DemoDbTest {
protected:
    void SetUp() override {
        if (!display()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "CI runs the window tests: " << displayProblem().toStdString();
            GTEST_SKIP() << "no X server for the window tests: " << displayProblem().toStdString();
        }
        DemoDbTest::SetUp();
    }

    // The demo school grown so that a run lasts long enough to be interrupted: a few seconds.
    void growSchool() {
        const int teachers = backend() == Backend::Sqlite ? 3000 : 2500;
        const Outcome init = varnelOn(
            ctx(), {QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                    databaseUrl(ctx()), QStringLiteral("--demo"), QStringLiteral("--year"),
                    QString::number(kDemoYear), QStringLiteral("--replace"),
                    QStringLiteral("--teachers"), QString::number(teachers)});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }

    // The whole list processed without a window, as the comparison's starting point: with the
    // window's own number of weeks (its first, 1), so that a teacher the window's run rewrites
    // keeps as many novelties (with 4 a half hour rounds up where with 1 it rounds to none).
    void runEveryTeacher() {
        QStringList arguments = demoRunArguments(kDate, {QStringLiteral("--quiet")});
        arguments[arguments.indexOf(QStringLiteral("--weeks")) + 1] = QStringLiteral("1");
        const Outcome run = varnelOn(ctx(), arguments);
        ASSERT_EQ(run.exitCode, 3) << run.err.toStdString();
    }

    // From the window's first focus: the process date typed, every teacher selected (the
    // selection dialog's Aceptar), the focus back on the date box. It asks nothing of the tab
    // order or of Enter in the dialog, which tests of their own check.
    void enterDateAndSelectAll(GuiSession& gui) {
        QString focus = gui.waitFor(QStringLiteral("focus: ")).mid(7);
        for (int i = 0; i < 20 && focus != QLatin1String("EdtFecProc"); ++i)
            focus = gui.focusAfter(QStringLiteral("Tab"));
        ASSERT_EQ(focus, QStringLiteral("EdtFecProc"));
        gui.key(QStringLiteral("ctrl+a"));
        gui.type(kDate);
        gui.key(QStringLiteral("alt+s"));
        ASSERT_FALSE(gui.waitForWindow(QStringLiteral("^Consulta por Ejemplo$")).isEmpty());
        ASSERT_EQ(gui.focusAfter(QStringLiteral("alt+a")).isEmpty(), false);
        ASSERT_EQ(gui.waitFor(QStringLiteral("focus: EdtFecProc")),
                  QStringLiteral("focus: EdtFecProc"));
    }

    // A window with the process date typed and every teacher selected; null (and a failure)
    // when it did not get there. `m_window` is its X window.
    std::unique_ptr<GuiSession> openWithTeachersSelected() {
        auto gui = std::make_unique<GuiSession>(*display(), ctx());
        m_window = gui->mainWindow();
        if (m_window.isEmpty())
            return nullptr;
        enterDateAndSelectAll(*gui);
        if (HasFatalFailure())
            return nullptr;
        return gui;
    }
    QString m_window;

    // The message box that starts with `text` answered with Enter.
    static void answer(GuiSession& gui, const QString& text) {
        gui.waitForMessage(text);
        gui.key(QStringLiteral("Return"));
        gui.waitFor(QStringLiteral("answer: "));
    }

    // The form's Cancelar: the program ends by itself, with exit code 0.
    static void closeWithCancel(GuiSession& gui) {
        gui.key(QStringLiteral("alt+c"));
        EXPECT_EQ(gui.finish(), 0) << gui.errors().toStdString();
    }

    // `keys` on `window` during the run, the cancel question answered with `answer` ("alt+s"
    // Sí, "alt+n" No). After a Sí the run ends: its final message is answered too.
    void askToCancel(GuiSession& gui, const QString& window, const QString& keys,
                     const QString& answer) {
        gui.activate(window);
        gui.key(keys);
        gui.waitForMessage(kCancelQuestion);
        gui.key(answer);
        gui.waitFor(QStringLiteral("answer: "));
        if (answer == QLatin1String("alt+s"))
            GuiTest::answer(gui, kFinished);
    }

    // A run stopped by a cancel: it rewrote some of the teachers written `before`, not all,
    // and each whole.
    void expectStoppedBetweenTeachers(const Written& before) {
        const Comparison c = compare(before, written(ctx()));
        EXPECT_GT(c.rewritten, 0);
        EXPECT_LT(c.rewritten, before.size()) << "the run did not stop";
        EXPECT_TRUE(c.differentCount.isEmpty())
            << "teachers left half written: " << c.differentCount.join(u' ').toStdString();
    }

    // Accept, and the progress window on the screen (of a run long enough to be seen).
    QString startRun(GuiSession& gui) {
        gui.key(QStringLiteral("alt+a"));
        const QString progress = gui.waitForWindow(kProgressTitle);
        EXPECT_FALSE(progress.isEmpty()) << "no progress window";
        return progress;
    }
};

TEST_P(GuiTest, TheTabCycleStartsInThePanelAndSkipsTheDateButton) {
    GuiSession gui(*display(), ctx());
    ASSERT_FALSE(gui.mainWindow().isEmpty());
    ASSERT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: ChkValSema"));
    // Errores and Registro are off before a run; the date button and the scroll box are no stops.
    const QStringList cycle = {"EdtFecProc", "CBxNroSema",   "ChkPagStra",    "ChkVistaPrevia",
                               "DBGNmDhodo", "BitBtnAcepta", "BitBtnCancela", "BitBtnAyuda",
                               "cmbEmpresa", "VLDBQbe1",     "ChkValSema"};
    for (const QString& expected : cycle)
        EXPECT_EQ(gui.focusAfter(QStringLiteral("Tab")), expected);
    EXPECT_EQ(gui.focusAfter(QStringLiteral("shift+Tab")), QStringLiteral("VLDBQbe1"));
    // The company selector's accelerator is no longer the errors button's.
    EXPECT_EQ(gui.focusAfter(QStringLiteral("alt+m")), QStringLiteral("cmbEmpresa"));
    closeWithCancel(gui);
}

TEST_P(GuiTest, ADateTypedOnOpenChangesNoCompanyAndTheFocusEndsOnAccept) {
    GuiSession gui(*display(), ctx());
    ASSERT_FALSE(gui.mainWindow().isEmpty());
    // Typed at once, before anything was clicked: it lands in no company selector.
    gui.type(QStringLiteral("28/11/2026"));
    enterDateAndSelectAll(gui);
    if (HasFatalFailure())
        return;
    gui.key(QStringLiteral("alt+a"));
    answer(gui, kFinished);
    // Not on Cancel, where the next key would close the window.
    EXPECT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: BitBtnAcepta"));
    closeWithCancel(gui);
    EXPECT_GT(written(ctx(), 1).size(), 30);
    EXPECT_TRUE(written(ctx(), 2).isEmpty());
}

TEST_P(GuiTest, ACompanyChosenAfterTheSelectionAsksForANewOne) {
    const std::unique_ptr<GuiSession> session = openWithTeachersSelected();
    ASSERT_TRUE(session);
    GuiSession& gui = *session;
    ASSERT_EQ(gui.focusAfter(QStringLiteral("alt+m")), QStringLiteral("cmbEmpresa"));
    gui.key(QStringLiteral("Down")); // company 2
    gui.key(QStringLiteral("alt+a"));
    answer(gui, QStringLiteral("Error: No ha Seleccionado los Docentes a Procesar"));
    closeWithCancel(gui);
    // Nothing of company 1's teachers was written into company 2, nor into company 1.
    EXPECT_TRUE(written(ctx(), 2).isEmpty());
    EXPECT_TRUE(written(ctx(), 1).isEmpty());
}

TEST_P(GuiTest, EnterInTheSelectionDialogAcceptsItsCriteria) {
    runEveryTeacher();
    const Written before = written(ctx());
    ASSERT_FALSE(before.isEmpty());
    // The teacher written first: the run rewrites his rows with new numbers.
    double teacher = 0;
    qint64 lowest = -1;
    for (auto it = before.begin(); it != before.end(); ++it)
        for (qint64 id : it.value())
            if (lowest < 0 || id < lowest) {
                lowest = id;
                teacher = it.key();
            }
    const QString code = QString::number(teacher, 'f', 0);

    GuiSession gui(*display(), ctx());
    ASSERT_FALSE(gui.mainWindow().isEmpty());
    ASSERT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: ChkValSema"));
    ASSERT_EQ(gui.focusAfter(QStringLiteral("Tab")), QStringLiteral("EdtFecProc"));
    gui.key(QStringLiteral("ctrl+a"));
    gui.type(kDate);
    ASSERT_EQ(gui.focusAfter(QStringLiteral("alt+s")), QStringLiteral("Val_COD_EMPR"));
    ASSERT_EQ(gui.focusAfter(QStringLiteral("Tab")), QStringLiteral("Ope_COD_EMPL"));
    ASSERT_EQ(gui.focusAfter(QStringLiteral("Tab")), QStringLiteral("Val_COD_EMPL"));
    gui.type(code);
    // Enter accepts with the criterion; it clears nothing.
    ASSERT_EQ(gui.focusAfter(QStringLiteral("Return")), QStringLiteral("EdtFecProc"));
    gui.key(QStringLiteral("alt+a"));
    answer(gui, QStringLiteral("Información: Proceso Terminado Exitosamente"));
    closeWithCancel(gui);

    const Written after = written(ctx());
    const Comparison c = compare(before, after);
    EXPECT_EQ(c.rewritten, 1);
    EXPECT_TRUE(c.differentCount.isEmpty()) << c.differentCount.join(u' ').toStdString();
    EXPECT_NE(after.value(teacher), before.value(teacher));
}

TEST_P(GuiTest, ClosingTheWindowDuringARunAsksAndClosesAfterTheTeacherInProgress) {
    growSchool();
    runEveryTeacher();
    const Written before = written(ctx());

    const std::unique_ptr<GuiSession> session = openWithTeachersSelected();
    ASSERT_TRUE(session);
    GuiSession& gui = *session;
    startRun(gui);
    // The frame's own close, as its title bar's button asks for it; Sí.
    askToCancel(gui, m_window, QStringLiteral("alt+F4"), QStringLiteral("alt+s"));
    EXPECT_EQ(gui.finish(), 0) << gui.errors().toStdString();
    expectStoppedBetweenTeachers(before);
}

TEST_P(GuiTest, CancelDuringARunAnsweredNoGoesOnAnsweredYesStopsAndCloses) {
    growSchool();
    const std::unique_ptr<GuiSession> session = openWithTeachersSelected();
    ASSERT_TRUE(session);
    GuiSession& gui = *session;

    // No, to the form's Cancelar and to the progress window's own close: the run goes on.
    const QString progress = startRun(gui);
    askToCancel(gui, m_window, QStringLiteral("alt+c"), QStringLiteral("alt+n"));
    askToCancel(gui, progress, QStringLiteral("alt+F4"), QStringLiteral("alt+n"));
    answer(gui, kFinished);
    ASSERT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: BitBtnAcepta"));
    EXPECT_TRUE(gui.running());
    const Written complete = written(ctx());
    EXPECT_GT(complete.size(), 300);

    // Space on Accept runs again; Cancelar and Sí stop it and close the window.
    gui.key(QStringLiteral("space"));
    ASSERT_FALSE(gui.waitForWindow(kProgressTitle).isEmpty());
    askToCancel(gui, m_window, QStringLiteral("alt+c"), QStringLiteral("alt+s"));
    EXPECT_EQ(gui.finish(), 0) << gui.errors().toStdString();
    expectStoppedBetweenTeachers(complete);
}

TEST_P(GuiTest, AltEOpensTheErrorReportCaptionedWithItsTitle) {
    const std::unique_ptr<GuiSession> session = openWithTeachersSelected();
    ASSERT_TRUE(session);
    GuiSession& gui = *session;
    // The README's picture: the window as the X server shows it, the date in the regional
    // format, the teachers selected.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPixmap picture = screen->grabWindow(WId(m_window.toULongLong()));
    const QString pictures = QStringLiteral(VARNEL_PICTURE_DIR);
    ASSERT_TRUE(QDir().mkpath(pictures));
    EXPECT_TRUE(picture.save(
        pictures + QStringLiteral("/process-window-%1.png").arg(backendName(backend()).toLower())));
    EXPECT_GE(picture.width(), 600);

    gui.key(QStringLiteral("alt+a"));
    answer(gui, kFinished);
    gui.key(QStringLiteral("alt+e"));
    EXPECT_FALSE(gui.waitForWindow(QStringLiteral("^Reporte de Errores$")).isEmpty());
    gui.key(QStringLiteral("Escape"));
    EXPECT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: BitBtnAcepta"));
    closeWithCancel(gui);
}

TEST_P(GuiTest, ATeachersExplanationOpensFromTheGridItsMenuAndTheRegister) {
    const std::unique_ptr<GuiSession> session = openWithTeachersSelected();
    ASSERT_TRUE(session);
    GuiSession& gui = *session;
    const QString explanation = QStringLiteral("^Explicación del docente [0-9]+$");
    gui.key(QStringLiteral("alt+a"));
    answer(gui, kFinished);
    ASSERT_EQ(gui.waitFor(QStringLiteral("focus: ")), QStringLiteral("focus: BitBtnAcepta"));

    // An explanation's preview up, then closed, the focus back where it was.
    const auto expectExplanation = [&](const char* what, const QString& focusAfter) {
        const QString shown = gui.waitForWindow(explanation);
        EXPECT_FALSE(shown.isEmpty()) << what << " opened no explanation";
        gui.activate(shown);
        gui.key(QStringLiteral("Escape"));
        if (!focusAfter.isEmpty())
            gui.waitFor(QStringLiteral("focus: ") + focusAfter);
    };

    // A double click on a row of the grid.
    ASSERT_EQ(gui.focusAfter(QStringLiteral("shift+Tab")), QStringLiteral("DBGNmDhodo"));
    const QStringList at = gui.waitFor(QStringLiteral("at: DBGNmDhodo ")).split(u' ');
    ASSERT_EQ(at.size(), 6);
    gui.doubleClick(at[2].toInt() + at[4].toInt() / 3, at[3].toInt() + at[5].toInt() / 2);
    expectExplanation("the double click", QStringLiteral("DBGNmDhodo"));

    // The grid's context menu, from the keyboard: Detalle.
    gui.key(QStringLiteral("Menu"));
    gui.key(QStringLiteral("d"));
    expectExplanation("the grid's Detalle", QStringLiteral("DBGNmDhodo"));

    // The register's preview: its Detalle asks for one of its teachers.
    gui.key(QStringLiteral("alt+r"));
    const QString preview = gui.waitForWindow(QStringLiteral("Registro"));
    ASSERT_FALSE(preview.isEmpty()) << "the register's preview did not open";
    gui.activate(preview);
    gui.key(QStringLiteral("ctrl+d"));
    const QString choice = gui.waitForWindow(QStringLiteral("^Detalle$"));
    ASSERT_FALSE(choice.isEmpty()) << "the register's Detalle asked for no teacher";
    gui.activate(choice);
    gui.key(QStringLiteral("Return"));
    expectExplanation("the register's Detalle", {});
    gui.activate(preview);
    gui.key(QStringLiteral("Escape"));
    gui.activate(m_window);
    closeWithCancel(gui);
}

VARNEL_INSTANTIATE_DB_TEST(GuiTest);

} // namespace
} // namespace varnel::test
