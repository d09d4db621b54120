#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace varnel::test {

// One run of keys_helper: started, waited for until it says "ready", then let go or ended.
class HelperProcess {
public:
    explicit HelperProcess(const QStringList& args, const QString& password = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!password.isEmpty())
            env.insert(QStringLiteral("VARNEL_HELPER_PASSWORD"), password);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(KEYS_HELPER_PATH), args);
    }
    ~HelperProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Fails the test unless the helper reports "ready" within the time.
    void waitReady() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000)) {
                ADD_FAILURE() << "keys_helper not ready: "
                              << m_process.readAllStandardError().toStdString();
                return;
            }
        }
        const QByteArray line = m_process.readLine().trimmed();
        EXPECT_EQ(line.toStdString(), "ready");
    }
    // Sent at once: QProcess would otherwise hold the line until its next wait.
    void go() {
        m_process.write("go\n");
        m_process.waitForBytesWritten(5000);
    }
    // Closes standard input and waits; answers the exit code (-1 when it did not end).
    int finish(int msecs = 240000) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(msecs))
            return -1;
        m_output += m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QStringList outputLines() const {
        return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace varnel::test
