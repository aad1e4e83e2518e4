#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace orvel {

// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications). A click on a notification, or its "打开"
// button, comes back as activated() with the key its sender gave.
//
// Without a session bus or a notification service nothing is shown and
// nothing fails: one console line says so, once.
class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";
    // The action of the notification's own button (besides a click on it, "default").
    static constexpr const char *kOpenAction = "open";

    // On the session bus.
    explicit Notifier(QObject *parent = nullptr);
    Notifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // Shows a notification. `key` is what activated() reports when the
    // listener opens it (empty: nothing to open, no button). A notification
    // with the same non-empty `replaceTag` as an earlier one takes its place
    // instead of piling up (the episode now playing, say).
    void notify(const QString &title, const QString &body, const QString &key = {},
                const QString &replaceTag = {});

signals:
    void activated(const QString &key);
    // The service showed a notification (its id); for tests and diagnostics.
    void shown(uint id);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void reportMissing(const QString &why);

    QDBusConnection m_bus;
    QHash<uint, QString> m_keys;         // shown notification → its key, until closed
    QHash<QString, uint> m_byReplaceTag; // tag → the last notification shown with it
    bool m_toldMissing = false;
};

} // namespace orvel
