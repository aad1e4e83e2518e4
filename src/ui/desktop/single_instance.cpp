#include "single_instance.h"

#include "platform/console.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace orvel {

namespace {

constexpr char kReceipt[] = "ok\n";

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

QString SingleInstance::defaultName()
{
    // The store a run uses decides which window it belongs to.
    QString store = qEnvironmentVariable("ORVEL_PREFS_DIR");
    if (store.isEmpty())
        store = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QByteArray key = QCryptographicHash::hash(store.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString file = QStringLiteral("orvel-%1-%2.sock").arg(QString::number(getuid()), QString::fromLatin1(key));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(file);
    return file;
}

SingleInstance::Handover SingleInstance::sendToRunning(const QString &name, const QString &link, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return Handover::NoneRunning;
    QByteArray message = link.toUtf8();
    // One line: a link never holds a raw line break (they are percent-encoded).
    message.replace('\n', ' ');
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return Handover::NoAnswer;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains('\n') && clock.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(int(timeoutMs - clock.elapsed())))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == kReceipt ? Handover::Delivered : Handover::NoAnswer;
}

bool SingleInstance::listen()
{
    // A run that started at the same moment may have taken the socket since we
    // asked. Listening would replace its socket (the user-only option renames a
    // fresh socket over the name), so a live one is left alone.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(300)) {
            console(QStringLiteral("another Orvel listens on ") + m_name);
            return false;
        }
    }
    if (m_server.listen(m_name))
        return true;
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody listens on it: a crashed run's leftover.
        QLocalServer::removeServer(m_name);
        if (m_server.listen(m_name))
            return true;
    }
    console(QStringLiteral("cannot listen for later starts on ") + m_name + QStringLiteral(": ") +
            m_server.errorString());
    return false;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that never finishes its line is dropped.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timeout->start(5000);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->property("done").toBool())
                return;
            if (socket->bytesAvailable() > kMaxLinkBytes + 1) {
                console(QStringLiteral("a later start sent too long a link; dropped"));
                socket->setProperty("done", true);
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            socket->setProperty("done", true);
            QByteArray line = socket->readLine(kMaxLinkBytes + 2);
            if (line.endsWith('\n'))
                line.chop(1);
            socket->write(kReceipt);
            socket->flush();
            emit linkReceived(QString::fromUtf8(line).trimmed());
        });
    }
}

} // namespace orvel
