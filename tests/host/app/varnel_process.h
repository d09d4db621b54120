#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace varnel::test {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built varnel (or `program`, a host built like it) with stdin a pipe (never a
// terminal), no password in the environment unless `password` is given, and no user settings
// unless `environment` sets XDG_CONFIG_HOME.
inline void startVarnel(QProcess& process, const QStringList& arguments,
                        const QString& workingDirectory = {}, const QString& password = {},
                        const QMap<QString, QString>& environment = {},
                        const QString& program = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VARNEL_DB_PASSWORD"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QStringLiteral("/nonexistent/varnel-test-config"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("VARNEL_DB_PASSWORD"), password);
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program.isEmpty() ? QStringLiteral(VARNEL_BINARY) : program, arguments);
    process.closeWriteChannel();
}

// The outcome of a started varnel, waited for.
inline Outcome finish(QProcess& process, const QStringList& arguments) {
    Outcome run;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "varnel did not finish: " << arguments.join(u' ').toStdString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

inline Outcome varnel(const QStringList& arguments, const QString& workingDirectory = {},
                      const QString& password = {}, const QMap<QString, QString>& environment = {},
                      const QString& program = {}) {
    QProcess process;
    startVarnel(process, arguments, workingDirectory, password, environment, program);
    return finish(process, arguments);
}

} // namespace varnel::test
