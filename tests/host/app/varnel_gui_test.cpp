/*
 * Starts the built varnel as a child process and judges it by its exit code, its output and the
 * picture it saves. The help and missing-login tests need no database, while the VarnelGui tests
 * run against the one their fixture supplies. The window test launches the program three times,
 * and the last two launches read the settings file written after the first, so their order
 * matters.
 */
#include "tests/host/app/demo_database.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::Outcome;

TEST(VarnelWindowCommands, HelpNamesEveryOptionWithoutAScreen) {
    // Help needs no window system at all.
    const QMap<QString, QString> noScreen = {
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
        {QStringLiteral("DISPLAY"), QString()}};
    // Forcing xcb with an empty DISPLAY makes Qt abort a process that creates a GUI application,
    // and finish() reports an abnormal exit as -1. Exit code 0 therefore means the help came out
    // before that point.
    const Outcome run =
        test::varnel({QStringLiteral("run"), QStringLiteral("--help")}, {}, {}, noScreen);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char* option :
         {"--database <url>", "--company <code>", "--user <user>", "--date <text>", "--weeks <n>",
          "--validate-weeks", "--subsidy", "--where <condition>", "--report <file.pdf>",
          "--module <path>", "VARNEL_LOCALE", "VARNEL_DB_PASSWORD", "BETWEEN", "LIKE"})
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;

    const Outcome gui =
        test::varnel({QStringLiteral("gui"), QStringLiteral("--help")}, {}, {}, noScreen);
    EXPECT_EQ(gui.exitCode, 0) << gui.err.toStdString();
    for (const char* option : {"--database <url>", "--company <code>", "--user <user>",
                               "--module <path>", "--screenshot <file.png>", "--quit-after <ms>",
                               "--trace", "login/database", "varnel.conf", "VARNEL_DB_PASSWORD"})
        EXPECT_TRUE(gui.out.contains(QLatin1String(option))) << option;

    // Regression: the commands' list left out --dry-run, --register, --quiet, --statistics,
    // --teachers and --history.
    const Outcome top = test::varnel({QStringLiteral("--help")});
    EXPECT_EQ(top.exitCode, 0);
    // Options that wrap continue on lines indented by six spaces; joining them puts a command and
    // its options on one line. The replacement works on a copy, so top.out keeps its layout for
    // the failure messages.
    const QString listed =
        QString(top.out).replace(QStringLiteral("\n      "), QStringLiteral(" "));
    const struct {
        const char* command;
        QStringList options;
    } commands[] = {
        {"gui", {"--database", "--company", "--user", "--module", "--screenshot", "--quit-after"}},
        {"run",
         {"--database", "--company", "--user", "--date", "--weeks", "--validate-weeks", "--subsidy",
          "--where", "--report", "--register", "--dry-run", "--quiet", "--statistics", "--jobs",
          "--skip-busy", "--combined-register", "--module"}},
        {"db init",
         {"--database", "--demo", "--year", "--teachers", "--history", "--companies", "--replace"}},
    };
    for (const auto& c : commands) {
        // The newline, two spaces and trailing space tie the match to the start of an entry, not
        // to the same word in prose. Without a match, at would be -1 and mid(0) would check the
        // first line of the output instead, so the assertion has to stop the test.
        const qsizetype at =
            listed.indexOf(QStringLiteral("\n  %1 ").arg(QLatin1String(c.command)));
        ASSERT_GE(at, 0) << c.command << "\n" << top.out.toStdString();
        const QString line = listed.mid(at + 1).section(u'\n', 0, 0);
        // The space or bracket after the name keeps a longer option that merely starts the same
        // from counting as this one.
        for (const QString& option : c.options)
            EXPECT_TRUE(line.contains(option + u' ') || line.contains(option + u']'))
                << c.command << " " << option.toStdString() << "\n"
                << line.toStdString();
        // And each command's own help names the same options.
        const Outcome own = test::varnel(QString::fromUtf8(c.command).split(u' ').mid(0, 1) +
                                             QStringList{QStringLiteral("--help")},
                                         {}, {}, noScreen);
        // Only the first word of the command was passed on, so "db init" is checked against the
        // help of "varnel db".
        for (const QString& option : c.options)
            EXPECT_TRUE(own.out.contains(option)) << c.command << " " << option.toStdString();
    }
}

class VarnelGui : public test::DemoDbTest {};

TEST_P(VarnelGui, ShowsTheProcessWindowAndClosesCleanly) {
    const QString png = path(QStringLiteral("ventana.png"));
    const Outcome shot = test::varnelOn(
        ctx(), {QStringLiteral("gui"), QStringLiteral("--database"), test::databaseUrl(ctx()),
                QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--user"),
                QStringLiteral("PRUEBA"), QStringLiteral("--screenshot"), png});
    EXPECT_EQ(shot.exitCode, 0) << shot.err.toStdString();
    // A missing or unreadable file gives a null image of 0 by 0, so the size checks also prove
    // that the picture was written.
    const QImage image(png);
    EXPECT_GE(image.width(), 600);
    EXPECT_GE(image.height(), 300);

    // The login from the user's settings, the window closed by the timer.
    const QString config = path(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Varnel")));
    QFile settings(config + QStringLiteral("/Varnel/varnel.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[login]\ndatabase=%1\ncompany=1\nuser=PRUEBA\n")
                       .arg(test::databaseUrl(ctx()))
                       .toUtf8());
    // Closing flushes the buffered text; the child process could otherwise find the file still
    // empty.
    settings.close();
    const Outcome timed = test::varnelOn(
        ctx(), {QStringLiteral("gui"), QStringLiteral("--quit-after"), QStringLiteral("200")},
        {{QStringLiteral("XDG_CONFIG_HOME"), config}});
    EXPECT_EQ(timed.exitCode, 0) << timed.err.toStdString();

    // A login company that does not exist: the module refuses to load.
    const Outcome refused =
        test::varnelOn(ctx(),
                       {QStringLiteral("gui"), QStringLiteral("--company"), QStringLiteral("99"),
                        QStringLiteral("--quit-after"), QStringLiteral("0")},
                       {{QStringLiteral("XDG_CONFIG_HOME"), config}});
    // The company 99 from the command line wins over company=1 in the file, while database and
    // user still come from there.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("99"))) << refused.err.toStdString();
}

TEST(VarnelGuiUsage, WithoutALoginItSaysWhichOptionIsMissing) {
    // By default test::varnel points XDG_CONFIG_HOME at a directory that does not exist, so a
    // developer's own login settings cannot fill the gap.
    const Outcome r = test::varnel({QStringLiteral("gui")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("falta la opción --database (o el ajuste login/database)")))
        << r.err.toStdString();
}

VARNEL_INSTANTIATE_DB_TEST(VarnelGui);

} // namespace
} // namespace varnel
