/*
 * Shows desktop notifications by calling the freedesktop notification service's Notify
 * asynchronously. Each reply id is recorded against the caller's key and replace tag. The
 * service's ActionInvoked and NotificationClosed signals map those ids back to an activated() key,
 * or forget them. A missing bus or a failed call is logged through reportMissing, at most once per
 * object.
 */
#include "notifier.h"

#include "platform/console.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace orvel {

Notifier::Notifier(QObject *parent) : Notifier(QDBusConnection::sessionBus(), parent) {}

Notifier::Notifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // Without a bus, no signals are subscribed; each notify() then reports the missing bus instead
    // of calling.
    if (!m_bus.isConnected())
        return;
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // Clicks and closes come back only through these two service signals, each carrying the id
    // that Notify returned.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void Notifier::notify(const QString &title, const QString &body, const QString &key, const QString &replaceTag)
{
    if (!m_bus.isConnected()) {
        reportMissing(QStringLiteral("no session bus"));
        return;
    }
    QStringList actions;
    if (!key.isEmpty())
        actions << QStringLiteral("default") << QStringLiteral("打开") << QString::fromLatin1(kOpenAction)
                << QStringLiteral("打开");
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("orvel")}};
    // An id of 0 asks for a new notification. A known tag gives the id last shown with it, so the
    // service replaces that one; a tag whose notification was closed has been erased and also
    // gives 0.
    const uint replaces = replaceTag.isEmpty() ? 0 : m_byReplaceTag.value(replaceTag, 0);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // Notify's argument order is app name, replaced id, icon, summary, body, actions, hints and
    // expiry; -1 leaves the expiry to the server.
    call << QStringLiteral("Orvel") << replaces << QStringLiteral("orvel") << title << body << actions << hints
         << qint32(-1);
    // Asynchronous: a slow or absent service never holds up the UI thread.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // key and replaceTag are captured by value because the caller's references can be gone before
    // the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, replaceTag](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            reportMissing(reply.error().message());
            return;
        }
        const uint id = reply.value();
        // Only notifications with a key are remembered, since only they can produce activated().
        if (!key.isEmpty())
            m_keys.insert(id, key);
        if (!replaceTag.isEmpty())
            m_byReplaceTag.insert(replaceTag, id);
        emit shown(id);
    });
}

void Notifier::onActionInvoked(uint id, const QString &action)
{
    // Only the two action identifiers that notify() offers lead to activated().
    if (action != QLatin1String("default") && action != QLatin1String(kOpenAction))
        return;
    const auto it = m_keys.constFind(id);
    if (it != m_keys.constEnd())
        emit activated(*it);
}

void Notifier::onClosed(uint id, uint)
{
    // Forgetting the closed id here means a later notify() with its tag starts a fresh
    // notification rather than replacing a gone one.
    m_keys.remove(id);
    for (auto it = m_byReplaceTag.begin(); it != m_byReplaceTag.end();) {
        if (it.value() == id)
            it = m_byReplaceTag.erase(it);
        else
            ++it;
    }
}

void Notifier::reportMissing(const QString &why)
{
    // std::exchange returns the previous flag, so only the first failure is logged.
    if (std::exchange(m_toldMissing, true))
        return;
    console(QStringLiteral("desktop notifications not shown: ") + why);
}

} // namespace orvel
