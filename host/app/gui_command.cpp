/*
 * Opens a window around a loaded process module and stays in the event loop until it is closed.
 * The options are checked first, then the application object, and only then is the password
 * obtained and the module loaded with the login. The password is cleared from the login once the
 * module has loaded or failed to. Two timers can act on the window by themselves, one saving a
 * picture and one closing it.
 */
#include "gui_command.h"

#include "command_output.h"
#include "database_url.h"
#include "exit_codes.h"
#include "host_login.h"
#include "host_window.h"
#include "password_prompt.h"
#include "process_module.h"
#include "qt_translations.h"
#include "window_trace.h"

#include "host/core/application.h"
#include "host/framework/report_preview.h"
#include "host/runtime/exception.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <optional>

namespace varnel {

namespace {

const char* const kCommand = "gui";

int usageError(const QString& message) {
    return reportUsageError(kCommand, message);
}

int failure(const QString& message) {
    return reportFailure(kCommand, message);
}

} // namespace

int runGuiCommand(const QStringList& arguments) {
    // Read once and out of the environment before anything else runs.
    std::optional<QString> environmentPassword = takeEnvironmentSecret("VARNEL_DB_PASSWORD");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens the suite's window with the process module embedded: the timetable-to-novelties\n"
        "process of the login's company.\n"
        "\n"
        "The login comes from the options, else from the user's settings\n"
        "(~/.config/Varnel/varnel.conf: login/database, login/company, login/user, module/path).\n"
        "A PostgreSQL password is read from VARNEL_DB_PASSWORD or, when standard input is a\n"
        "terminal, from a prompt; never from the command line or the settings.\n"
        "Exit codes: 0 the window was closed, 1 the module could not be loaded, 2 usage error."));
    parser.addPositionalArgument(QStringLiteral("gui"), QStringLiteral("The window command."),
                                 QStringLiteral("gui"));
    const LoginOptions login(true);
    login.addTo(parser);
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window, once shown, to this PNG file and close."),
        QStringLiteral("file.png"));
    const QCommandLineOption quitAfter(
        QStringLiteral("quit-after"),
        QStringLiteral("Close the window after this many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Write each change of keyboard focus (the control's name) and each "
                       "message box (its text, then the answer) to standard error."));
    parser.addOption(screenshot);
    parser.addOption(quitAfter);
    parser.addOption(trace);
    const QCommandLineOption help = parser.addHelpOption();

    // A value here means the command is already over, and it is the exit code to return.
    if (const std::optional<int> done = parseCommand(parser, arguments, help, kCommand, 1))
        return *done;
    QString why;
    std::optional<HostLogin> host = loginFromOptions(parser, login, true, &why);
    if (!host)
        return usageError(why);
    // -1 means not asked for. 0 is accepted and closes the window as soon as the event loop runs.
    int quitAfterMs = -1;
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        quitAfterMs = parser.value(quitAfter).toInt(&ok);
        if (!ok || quitAfterMs < 0)
            return usageError(QStringLiteral("--quit-after takes a number of milliseconds"));
    }
    // Kept as an absolute path, so a later change of the working folder doesn't move the picture.
    // Only the folder has to exist beforehand.
    QString screenshotPath;
    if (parser.isSet(screenshot)) {
        const QFileInfo info(parser.value(screenshot));
        if (parser.value(screenshot).isEmpty() || !info.absoluteDir().exists())
            return usageError(
                QStringLiteral("--screenshot takes a PNG file in an existing folder"));
        screenshotPath = info.absoluteFilePath();
    }
    // Widgets need a QApplication; with a plain QCoreApplication, creating one would abort the
    // program. The cast tells them apart, and also fails when there is no application object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return failure(QStringLiteral("no window system"));
    // Installed before any window is created, since widgets look up their texts as they are built.
    installQtTranslations(*QCoreApplication::instance());

    providePassword(host->connection, environmentPassword, databaseDisplayName(host->connection));

    // Declared outside the block below, so the module outlives the frame that is built on it.
    std::unique_ptr<ProcessModule> module;
    QWidget* moduleWindow = nullptr;
    try {
        module = std::make_unique<ProcessModule>(modulePathFromOptions(parser, login));
        // The login globals and the title are in place before load is called.
        setLoginGlobals(*host);
        application().setTitle(QStringLiteral("Varnel"));
        moduleWindow = module->load(moduleLogin(*host, true));
    } catch (const std::exception& e) {
        host->connection.password.clear();
        return failure(exceptionText(e));
    }
    host->connection.password.clear();

    // Declared outside the block because the picture's timer may change it and it is returned
    // after the window is gone.
    int result = kExitSuccess;
    {
        // Objects in this block are destroyed in reverse order: the presenter before the preview
        // it points to, the preview before its parent frame, and the trace last, so it covers the
        // window's whole life.
        std::optional<WindowTrace> traced;
        if (parser.isSet(trace))
            traced.emplace();
        HostWindow frame(*module, moduleWindow);
        // The errors button's report opens in the suite's preview, over the frame.
        ReportPreview preview(&frame);
        const report::ScopedReportPresenter shown(&preview);
        frame.show();
        // The delay of 300 ms lets the event loop show and paint the window before it is grabbed.
        // With the frame as context, the timer can't fire once the frame is destroyed. A picture
        // that can't be saved makes the command fail, but the window closes all the same.
        if (!screenshotPath.isEmpty())
            QTimer::singleShot(300, &frame, [&] {
                if (!frame.grab().save(screenshotPath, "PNG")) {
                    standardError() << "varnel gui: cannot write " << screenshotPath << "\n";
                    standardError().flush();
                    result = kExitFailure;
                }
                frame.close();
            });
        if (quitAfterMs >= 0)
            QTimer::singleShot(quitAfterMs, &frame, &QWidget::close);
        // Returns when the last window is closed, by the user or by one of the timers. The
        // references captured above stay valid until then.
        QApplication::exec();
    }
    return result;
}

} // namespace varnel
