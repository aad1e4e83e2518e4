/*
 * Keeps the computer from suspending by walking a chain of D-Bus inhibit services. setWanted(true)
 * starts request() from the way that answered last, or from the portal. request() skips ways whose
 * bus is not connected, sends an asynchronous Inhibit, and on a failed or mistyped reply moves to
 * nextWay(). taken() stores that way's token, which is an object path, a file descriptor or a
 * cookie, and release() undoes it with the matching call. m_asking keeps only one request in
 * flight, and m_wanted is checked again on each reply so that a pause during a pending call still
 * lets go.
 */
#include "sleep_inhibitor.h"

#include "platform/console.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orvel {

namespace {

// Passed as the reason argument in every way's Inhibit call.
const QString kReason = QStringLiteral("正在播放");
// An activatable service that never answers must not hold the way open.
constexpr int kCallTimeoutMs = 5000;
// The portal's and GNOME's flag for "suspend".
constexpr quint32 kSuspendFlag = 4;

// The service, object path and interface of one way; the pointers refer to string literals.
struct WayCall {
    const char *service;
    const char *path;
    const char *interface;
};

WayCall callOf(SleepInhibitor::Way way)
{
    switch (way) {
    case SleepInhibitor::Way::Portal:
        return {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit"};
    case SleepInhibitor::Way::GnomeSession:
        return {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"};
    case SleepInhibitor::Way::Logind:
        return {"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"};
    case SleepInhibitor::Way::ScreenSaver:
        return {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"};
    case SleepInhibitor::Way::None:
        break;
    }
    // Reached only for None, which request() and release() never turn into a call.
    return {"", "", ""};
}

QDBusMessage inhibitCall(SleepInhibitor::Way way)
{
    const WayCall c = callOf(way);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(c.service), QString::fromLatin1(c.path),
                                                       QString::fromLatin1(c.interface), QStringLiteral("Inhibit"));
    switch (way) {
    case SleepInhibitor::Way::Portal:
        // Portal arguments: window identifier (empty: no window), flags and an options map with
        // the reason. The reply is a request object path.
        call << QString() << kSuspendFlag << QVariantMap{{QStringLiteral("reason"), kReason}};
        break;
    case SleepInhibitor::Way::GnomeSession:
        // GNOME arguments: application id, toplevel window id 0, reason and flags. The reply is a
        // uint cookie.
        call << QStringLiteral("orvel") << quint32(0) << kReason << kSuspendFlag;
        break;
    case SleepInhibitor::Way::Logind:
        // Logind arguments: what, who, why and mode. The reply is a file descriptor whose lock
        // lasts while it stays open.
        call << QStringLiteral("idle") << QStringLiteral("Orvel") << kReason << QStringLiteral("block");
        break;
    case SleepInhibitor::Way::ScreenSaver:
        // ScreenSaver arguments: application name and reason. The reply is a uint cookie.
        call << QStringLiteral("Orvel") << kReason;
        break;
    case SleepInhibitor::Way::None:
        break;
    }
    return call;
}

// Follows the order listed in the class comment; after ScreenSaver, None ends the chain.
SleepInhibitor::Way nextWay(SleepInhibitor::Way way)
{
    switch (way) {
    case SleepInhibitor::Way::Portal:
        return SleepInhibitor::Way::GnomeSession;
    case SleepInhibitor::Way::GnomeSession:
        return SleepInhibitor::Way::Logind;
    case SleepInhibitor::Way::Logind:
        return SleepInhibitor::Way::ScreenSaver;
    case SleepInhibitor::Way::ScreenSaver:
    case SleepInhibitor::Way::None:
        break;
    }
    return SleepInhibitor::Way::None;
}

} // namespace

SleepInhibitor::SleepInhibitor(QObject *parent) : QObject(parent) {}

SleepInhibitor::SleepInhibitor(const QDBusConnection &session, const QDBusConnection &system, QObject *parent)
    : QObject(parent), m_session(session), m_system(system)
{
}

SleepInhibitor::~SleepInhibitor()
{
    // The services also let go when this process leaves the bus.
    release();
}

QDBusConnection SleepInhibitor::busOf(Way way)
{
    // The system bus only for logind, and only when the session's ways failed.
    if (way == Way::Logind) {
        // The optionals tell "not yet connected" apart from a given connection, so the default
        // constructor opens each bus only on first use.
        if (!m_system)
            m_system = QDBusConnection::systemBus();
        return *m_system;
    }
    if (!m_session)
        m_session = QDBusConnection::sessionBus();
    return *m_session;
}

void SleepInhibitor::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    if (!wanted) {
        release(); // an answer still on its way is let go when it comes
        return;
    }
    // A pending request sees the current m_wanted when its reply comes, so no second call is
    // started.
    if (held() || m_asking)
        return;
    // After a success, m_way keeps that way, so later plays start there and ways before it are not
    // tried again.
    request(m_way == Way::None ? Way::Portal : m_way);
}

void SleepInhibitor::request(Way way)
{
    // Ways on an unconnected bus are skipped without a call; for example, with no system bus
    // Logind is passed over for ScreenSaver.
    while (way != Way::None && !busOf(way).isConnected())
        way = nextWay(way);
    if (way == Way::None) {
        m_asking = false;
        // Logged once per object, however many plays find no way.
        if (!std::exchange(m_toldNone, true))
            console(QStringLiteral("no desktop service to keep the computer awake while playing"));
        return;
    }
    m_asking = true;
    // The time-out turns a silent service into an error reply, so the chain moves on instead of
    // waiting.
    auto *watcher = new QDBusPendingCallWatcher(busOf(way).asyncCall(inhibitCall(way), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, way](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply or an empty argument list gives an invalid QVariant, which fails every
        // type check below.
        const QVariant value = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                   ? reply.arguments().constFirst()
                                   : QVariant();
        bool ok = false;
        switch (way) {
        case Way::Portal:
            // A reply of the wrong type counts as a failure, just like an error, and the next way
            // is tried.
            ok = value.metaType() == QMetaType::fromType<QDBusObjectPath>();
            if (ok)
                taken(way, 0, value.value<QDBusObjectPath>(), {});
            break;
        case Way::Logind:
            ok = value.metaType() == QMetaType::fromType<QDBusUnixFileDescriptor>() &&
                 value.value<QDBusUnixFileDescriptor>().isValid();
            if (ok)
                taken(way, 0, {}, value.value<QDBusUnixFileDescriptor>());
            break;
        case Way::GnomeSession:
        case Way::ScreenSaver:
            ok = value.metaType() == QMetaType::fromType<uint>();
            if (ok)
                taken(way, value.toUInt(), {}, {});
            break;
        case Way::None:
            break;
        }
        if (ok)
            return;
        // m_way is not updated on failure, so the next setWanted(true) starts again from the way
        // that answered before.
        if (m_wanted)
            request(nextWay(way));
        else
            m_asking = false; // paused meanwhile: the next play asks again
    });
}

void SleepInhibitor::taken(Way way, quint32 cookie, const QDBusObjectPath &handle, const QDBusUnixFileDescriptor &fd)
{
    m_asking = false;
    m_way = way;
    m_held = way;
    m_cookie = cookie;
    m_handle = handle;
    m_fd = fd;
    // Emitted before the possible release, so listeners see true and then false when a pause came
    // first.
    emit heldChanged(true);
    if (!m_wanted)
        release(); // paused while the desktop answered
}

void SleepInhibitor::release()
{
    // Clearing m_held first makes release() do nothing on a second call, such as setWanted(false)
    // followed by the destructor.
    const Way was = std::exchange(m_held, Way::None);
    if (was == Way::None)
        return;
    const WayCall c = callOf(was);
    switch (was) {
    case Way::Portal:
        // The portal's inhibit lasts as long as its request object; closing that object at the
        // stored handle ends it.
        busOf(was).asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(c.service), m_handle.path(),
                                                            QStringLiteral("org.freedesktop.portal.Request"),
                                                            QStringLiteral("Close")));
        break;
    case Way::GnomeSession:
    case Way::ScreenSaver: {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(c.service), QString::fromLatin1(c.path), QString::fromLatin1(c.interface),
            was == Way::GnomeSession ? QStringLiteral("Uninhibit") : QStringLiteral("UnInhibit"));
        call << m_cookie;
        busOf(was).asyncCall(call);
        break;
    }
    case Way::Logind:
        break; // the lock is the descriptor: closing it lets go
    case Way::None:
        break;
    }
    // Clearing the stored tokens leaves nothing for a later taken() to mix up; for Logind,
    // dropping m_fd is the release step.
    m_fd = QDBusUnixFileDescriptor();
    m_handle = QDBusObjectPath();
    m_cookie = 0;
    emit heldChanged(false);
}

} // namespace orvel
