/*
 * Launches the services program as a child process on port 0 with the given state and content
 * paths, then reads its standard output for the port it bound and the CA file it printed. Tests
 * reach it through base() or client(), an HTTPS client that verifies against that CA. The
 * destructor calls stop(), so each instance owns one run of the program.
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QtDebug>
#include <memory>

#include <httplib.h>

namespace orvel::test {

// One run of the program on a free port.
class ServicesProcess {
public:
    ~ServicesProcess() { stop(); }

    bool start(const QString &state, const QString &content, bool control, const QStringList &extra = {})
    {
        // Port 0 lets the program choose a free port; the real one is read back from its
        // "listening on" line.
        QStringList args{"--port", "0", "--state", state, "--content", content};
        if (control)
            args << "--test-control";
        args << extra;
        // Standard error stays out of the scanned output and is only printed when starting fails.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(ORVEL_SERVICES_BIN), args);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
        const QRegularExpression caLine("CA file: (.+)");
        // Output is accumulated because a line can arrive split across reads; it polls every 200
        // ms for up to 20 s, both lines must have appeared, and it gives up early once the process
        // has exited.
        while (timer.elapsed() < 20000) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const auto port = listening.match(QString::fromUtf8(out));
            const auto ca = caLine.match(QString::fromUtf8(out));
            if (port.hasMatch() && ca.hasMatch()) {
                m_port = port.captured(1).toInt();
                // trimmed drops a trailing carriage return or spaces the capture may include.
                m_caFile = ca.captured(1).trimmed();
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        qWarning() << "services did not start:" << out << m_process.readAllStandardError();
        return false;
    }

    // SIGTERM, then wait; true when the program ended by itself with code 0.
    bool stop()
    {
        // A process that already ended, or never started, is judged by its recorded exit.
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        // terminate sends SIGTERM; after 15 s it is killed, and the result is false because the
        // program did not end by itself.
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString base() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    [[nodiscard]] QString caFile() const { return m_caFile; }

    // A plain client that sends paths exactly as given.
    [[nodiscard]] std::unique_ptr<httplib::SSLClient> client() const
    {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
        // Verification uses the CA the program printed, so a certificate from any other CA fails
        // the request.
        c->set_ca_cert_path(m_caFile.toStdString().c_str());
        c->enable_server_certificate_verification(true);
        c->set_url_encode(false);
        c->set_read_timeout(20, 0);
        return c;
    }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_caFile;
};

} // namespace orvel::test
