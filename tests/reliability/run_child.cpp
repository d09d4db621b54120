// A run of the process window in a process of its own, for the tests that kill runs or start two
// at once:
//   reliability_run_child DRIVER DATABASE SERVER USER COMPANY YYYY-MM-DD WEEKS VALIDATE SUBSIDY
// The password comes from VARNEL_DB_PASSWORD. Exit codes: 0 success, 3 ended with errors (the
// log's entries on standard output), 1 ended by an error, 2 bad arguments.

#include "tests/reliability/run_harness.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 10) {
        std::fprintf(stderr,
                     "usage: %s DRIVER DATABASE SERVER USER COMPANY DATE WEEKS VALIDATE "
                     "SUBSIDY\n",
                     argv[0]);
        return 2;
    }
    varnel::ConnectionSettings settings;
    settings.driver = a[1];
    settings.database = a[2];
    settings.server = a[3];
    settings.user = a[4];
    settings.password = qEnvironmentVariable("VARNEL_DB_PASSWORD");
    varnel::test::RunOptions options;
    options.weeks = a[7].toInt();
    options.validateWeeks = a[8] == QLatin1String("1");
    options.subsidy = a[9] == QLatin1String("1");
    try {
        varnel::test::InProcessRun window(settings, a[5].toInt());
        const varnel::test::RunOutcome out =
            window.run(QDate::fromString(a[6], Qt::ISODate), options);
        for (const QString& entry : out.log)
            std::printf("%s\n", entry.toUtf8().constData());
        for (const QString& m : out.messages)
            std::printf("%s\n", m.toUtf8().constData());
        switch (out.end) {
        case varnel::test::RunOutcome::End::Success:
            return 0;
        case varnel::test::RunOutcome::End::WithErrors:
            return 3;
        default:
            // Refused while another run holds the company: varnel run's exit code for it.
            for (const QString& m : out.messages)
                if (m.startsWith(QLatin1String("Ya hay un proceso en curso para la empresa ")))
                    return 4;
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
