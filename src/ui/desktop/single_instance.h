#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace orvel {

// One running Orvel per user and preference store: a later start hands its
// link to the running window over a local socket and ends, so no second
// player starts. The socket lives in the user's runtime folder (or is
// restricted to the user), so only the same user can send links.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Handover { NoneRunning, Delivered, NoAnswer };

    // name: a socket name or an absolute socket path (see defaultName()).
    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // Sends `link` ("" = only come to the front) to the running instance and
    // waits for its receipt. NoAnswer: something holds the socket but did
    // not confirm within the time-out.
    [[nodiscard]] static Handover sendToRunning(const QString &name, const QString &link, int timeoutMs = 3000);

    // Starts answering later starts; a socket left behind by a crashed run is
    // removed first. False when the socket cannot be made.
    bool listen();
    [[nodiscard]] QString serverPath() const { return m_server.fullServerName(); }

    // Per user and per preference store, so test runs with their own store
    // never reach a listener's window.
    [[nodiscard]] static QString defaultName();

    // A link longer than this is dropped (no link the application makes comes near it).
    static constexpr qsizetype kMaxLinkBytes = 256 * 1024;

signals:
    // A later start's link; "" when it gave none.
    void linkReceived(const QString &link);

private:
    void onConnection();

    QString m_name;
    QLocalServer m_server;
};

} // namespace orvel
