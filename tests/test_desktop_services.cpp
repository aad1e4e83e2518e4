// Stand-ins for the desktop's services on a private session bus, each on a
// connection of its own (as a real service is another process): they record
// what they are asked and answer as the real ones do.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orvel::test {

// A connection of its own to the session bus, closed with the object.
class StandInConnection {
public:
    // Desktop services run on the session bus, each registered on its own named connection so that
    // closing the connection removes it. They record the calls they receive in public lists or in
    // a shared InhibitLog, and answer with fixed or counted values. Each test starts only the
    // services it needs. It then drives the application's Notifier, SleepInhibitor, Tray or an
    // announcer through the default session connection and compares what the services recorded.
    // Services and application share one thread, so checks use QTRY macros, calls that keep
    // serving events while blocked, or a final marker notification whose arrival shows that
    // earlier messages were handled.
    explicit StandInConnection(const QString &name)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
    }
    // The bus releases every name this connection owned once the connection closes, so clients see
    // the service disappear when this object goes.
    ~StandInConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection &bus() { return m_bus; }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// org.freedesktop.Notifications
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One record is kept per Notify call: replaces is what the caller passed, and id is what was
    // answered.
    struct Shown {
        QString app, icon, title, body;
        uint replaces = 0;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;
    };
    QList<Shown> shown;
    // Ids start at 41 and count up, so a real id never equals the "no replacement" value 0.
    uint nextId = 41;

    // The object path is exported before the well-known name is claimed, and both steps must
    // succeed.
    bool start(QDBusConnection &bus)
    {
        return bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots |
                                                                               QDBusConnection::ExportAllSignals) &&
               bus.registerService("org.freedesktop.Notifications");
    }

public slots:
    // A non-zero replaces value is answered with that same id; otherwise a fresh id is used. For
    // example, the calls 0, 41, 0 are answered with 41, 41, 42. The timeout argument is ignored.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &title, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        const uint id = replaces ? replaces : nextId++;
        shown << Shown{app, icon, title, body, replaces, actions, hints, id};
        return id;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
    // Closing only emits the signal. The record stays in shown.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    // Tests emit this signal directly to act out a click; ExportAllSignals sends it out on the
    // bus.
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);
};

// The inhibit services: what was taken and what was let go.
struct InhibitLog {
    QStringList calls; // "<service> inhibit <details>", "<service> release <details>"
};

// org.freedesktop.portal.Request at the handle the portal hands out.
class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // The portal registers one of these at each handle it answers with. The InhibitLog is held by
    // reference, so it must outlive the object.
    explicit PortalRequest(InhibitLog &log, QObject *parent) : QObject(parent), m_log(log) {}
public slots:
    void Close() { m_log.calls << "portal release"; }

private:
    InhibitLog &m_log;
};

class PortalInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    PortalInhibit(InhibitLog &log, QDBusConnection &bus) : m_log(log), m_bus(bus) {}
    bool start()
    {
        return m_bus.registerObject("/org/freedesktop/portal/desktop", this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService("org.freedesktop.portal.Desktop");
    }
public slots:
    // Each call registers a new request object at a numbered path (t1, t2, ...). The object is
    // parented to this one, so it is deleted along with it. The call logs the flags and the
    // "reason" option, for example "portal inhibit 4 正在播放".
    QDBusObjectPath Inhibit(const QString &, uint flags, const QVariantMap &options)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/1/t%1").arg(++m_n);
        m_bus.registerObject(path, new PortalRequest(m_log, this), QDBusConnection::ExportAllSlots);
        m_log.calls << QStringLiteral("portal inhibit %1 %2").arg(flags).arg(options.value("reason").toString());
        return QDBusObjectPath(path);
    }

private:
    InhibitLog &m_log;
    // Requests are registered on this same connection, so the StandInConnection must outlive this
    // object.
    QDBusConnection &m_bus;
    int m_n = 0;
};

class GnomeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit GnomeSessionManager(InhibitLog &log) : m_log(log) {}
    bool start(QDBusConnection &bus)
    {
        return bus.registerObject("/org/gnome/SessionManager", this, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.gnome.SessionManager");
    }
public slots:
    uint Inhibit(const QString &app, uint, const QString &, uint flags)
    {
        m_log.calls << QStringLiteral("gnome inhibit %1 %2").arg(app).arg(flags);
        // Cookies go 701, 702 and so on, which is why the GNOME row expects "release 701" and then
        // "release 702".
        return 700 + ++m_n;
    }
    void Uninhibit(uint cookie) { m_log.calls << QStringLiteral("gnome release %1").arg(cookie); }

private:
    InhibitLog &m_log;
    int m_n = 0;
};

// org.freedesktop.login1.Manager: the lock is a pipe's write end; it is let
// go when every copy of it is closed (the read end then sees the end).
class Login1Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit Login1Manager(InhibitLog &log) : m_log(log) {}
    ~Login1Manager() override
    {
        // The read end is owned here and closed when the object is destroyed.
        if (m_readEnd >= 0)
            ::close(m_readEnd);
    }
    bool start(QDBusConnection &bus)
    {
        return bus.registerObject("/org/freedesktop/login1", this, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.freedesktop.login1");
    }
    // Whether the lock handed out last has been let go by everyone.
    bool released() const
    {
        // Before any lock has been handed out, nothing counts as released.
        if (m_readEnd < 0)
            return false;
        pollfd p{m_readEnd, POLLIN, 0};
        // A zero timeout makes the check non-blocking. POLLHUP on the read end appears only once
        // every copy of the write end is closed.
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &, const QString &mode)
    {
        int fds[2];
        // If the pipe cannot be made, an empty descriptor is answered and nothing is logged.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        // A new lock replaces the one being watched, so released() follows only the latest lock.
        if (m_readEnd >= 0)
            ::close(m_readEnd);
        m_readEnd = fds[0];
        m_log.calls << QStringLiteral("logind inhibit %1 %2 %3").arg(what, who, mode);
        QDBusUnixFileDescriptor lock(fds[1]); // a copy; ours is closed at once
        ::close(fds[1]);
        // After the return, the copy being sent is the only write end left. Once the client closes
        // it, released() becomes true.
        return lock;
    }

private:
    InhibitLog &m_log;
    int m_readEnd = -1;
};

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaver(InhibitLog &log) : m_log(log) {}
    bool start(QDBusConnection &bus)
    {
        return bus.registerObject("/org/freedesktop/ScreenSaver", this, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.freedesktop.ScreenSaver");
    }
public slots:
    // The cookie is always 9, so both rounds expect "screensaver release 9".
    uint Inhibit(const QString &app, const QString &) { m_log.calls << "screensaver inhibit " + app; return 9; }
    void UnInhibit(uint cookie) { m_log.calls << QStringLiteral("screensaver release %1").arg(cookie); }

private:
    InhibitLog &m_log;
};

// org.kde.StatusNotifierWatcher, with or without a host.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList registered;
    // Tests may set host directly before start, so a new watcher begins with a host.
    bool host = false;

    bool start(QDBusConnection &bus)
    {
        return bus.registerObject("/StatusNotifierWatcher", this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                      QDBusConnection::ExportAllProperties) &&
               bus.registerService("org.kde.StatusNotifierWatcher");
    }
    bool hostRegistered() const { return host; }
    QStringList items() const { return registered; }
    // The three getters back the exported properties that clients read.
    int protocolVersion() const { return 0; }
    void setHost(bool on)
    {
        // The field is set before the signal is emitted, so a client that reads the property on
        // the signal already sees the new value.
        host = on;
        if (on)
            emit StatusNotifierHostRegistered();
        else
            emit StatusNotifierHostUnregistered();
    }
public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        registered << service;
        emit StatusNotifierItemRegistered(service);
    }
    // Registering a host is accepted and ignored; only setHost or the host field change it.
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

} // namespace orvel::test

#include "app/app_settings.h"
#include "desktop/dbus_menu.h"
#include "desktop/episode_announcer.h"
#include "desktop/follow_announcer.h"
#include "desktop/notifier.h"
#include "desktop/sleep_inhibitor.h"
#include "desktop/tray.h"
#include "fake_audio_player.h"
#include "follow/follow_checker.h"
#include "library/library_store.h"
#include "playback/song_model.h"
#include "test_main.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QSignalSpy>

using namespace orvel;
using namespace orvel::test;

namespace {

QDBusConnection bus()
{
    // The application side uses the default session connection, which is separate from the named
    // connections of the services.
    return QDBusConnection::sessionBus();
}

// A bus connection that is not connected: no session bus at all.
QDBusConnection noBus()
{
    // A connection made only from a name that was never connected reports isConnected() as false.
    return QDBusConnection(QStringLiteral("orvel-test-no-bus"));
}

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notificationOpensWhatItsSenderNamed();
    void notificationsWithATagReplaceEachOther();
    void withoutANotificationServiceNothingFails();
    void inhibitIsTakenAtPlayAndReleasedAtPause_data();
    void inhibitIsTakenAtPlayAndReleasedAtPause();
    void pauseBeforeTheAnswerReleasesIt();
    void withoutInhibitServicesNothingIsHeld();
    void trayIsAvailableOnlyWithAWatcherAndAHost();
    void trayMenuActsAndFollowsPlaying();
    void followedPresenterAnnouncesItsNewProgramme();
    void episodeChangeIsAnnouncedWhileAway();
};

void TestDesktopServices::initTestCase()
{
    // Every test needs a session bus; without one the test case stops here.
    QVERIFY2(bus().isConnected(), "run under dbus-run-session");
}

void TestDesktopServices::notificationOpensWhatItsSenderNamed()
{
    StandInConnection desktop("notifications");
    NotificationService service;
    QVERIFY(service.start(desktop.bus()));
    Notifier notifier(bus());
    QSignalSpy shown(&notifier, &Notifier::shown);
    QSignalSpy activated(&notifier, &Notifier::activated);
    // The third argument is a key. A notification with a key carries the "default" and "open"
    // actions; one without a key carries none, as the last record shows.
    notifier.notify("晨曦灵粮 有新节目：第一讲", "body", "episode-7");
    notifier.notify("plain", "nothing to open");
    // Both sends are confirmed through the shown signal before the service's records are read.
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(service.shown.size(), 2);
    const auto first = service.shown.first();
    QCOMPARE(first.app, QStringLiteral("Orvel"));
    QCOMPARE(first.title, QStringLiteral("晨曦灵粮 有新节目：第一讲"));
    QCOMPARE(first.body, QStringLiteral("body"));
    QVERIFY(first.actions.contains("default") && first.actions.contains("open"));
    QCOMPARE(first.hints.value("desktop-entry").toString(), QStringLiteral("orvel"));
    QVERIFY(service.shown.last().actions.isEmpty());

    // A click on it, or its button, reports the sender's key; other actions,
    // other notifications and closed ones report nothing.
    const uint id = first.id;
    emit service.ActionInvoked(id, "open");
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), QStringLiteral("episode-7"));
    emit service.ActionInvoked(id, "default");
    QTRY_COMPARE(activated.count(), 2);
    emit service.ActionInvoked(id, "dismiss");
    emit service.ActionInvoked(service.shown.last().id, "default");
    emit service.ActionInvoked(9999, "default");
    service.CloseNotification(id);
    emit service.ActionInvoked(id, "default");
    // Something after them all, to know they were delivered.
    notifier.notify("x", "y");
    QTRY_COMPARE(shown.count(), 3);
    // The marker has arrived, so the earlier signals were delivered. The short wait leaves time
    // for any late handling before the count is checked.
    QTest::qWait(50);
    // Only "open" and "default" on the keyed notification counted, and the closed one is ignored
    // from then on.
    QCOMPARE(activated.count(), 2);
}

void TestDesktopServices::notificationsWithATagReplaceEachOther()
{
    StandInConnection desktop("notifications-tag");
    NotificationService service;
    QVERIFY(service.start(desktop.bus()));
    Notifier notifier(bus());
    QSignalSpy shown(&notifier, &Notifier::shown);
    // The fourth argument is a tag. A second send with the same tag passes the first one's id as
    // replaces; an untagged send passes 0.
    notifier.notify("one", "", {}, "now-playing");
    QTRY_COMPARE(shown.count(), 1);
    notifier.notify("two", "", {}, "now-playing");
    notifier.notify("other", "");
    QTRY_COMPARE(shown.count(), 3);
    QCOMPARE(service.shown.at(0).replaces, 0u);
    QCOMPARE(service.shown.at(1).replaces, service.shown.at(0).id);
    QCOMPARE(service.shown.at(2).replaces, 0u);
}

void TestDesktopServices::withoutANotificationServiceNothingFails()
{
    // A bus without the service, and no bus at all.
    for (const QDBusConnection &connection : {bus(), noBus()}) {
        Notifier notifier(connection);
        QSignalSpy shown(&notifier, &Notifier::shown);
        QSignalSpy activated(&notifier, &Notifier::activated);
        notifier.notify("title", "body", "key");
        notifier.notify("title", "body", "key");
        // The wait leaves any failed calls time to come back. Nothing may be shown or activated,
        // whether the bus lacks the service or is missing entirely.
        QTest::qWait(200);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(activated.count(), 0);
    }
}

void TestDesktopServices::inhibitIsTakenAtPlayAndReleasedAtPause_data()
{
    // Each row lists the services present, the way expected to win, and the log for two
    // play-and-pause rounds. The rows show the order of preference: portal, then GNOME, then
    // logind, then the screen saver.
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<SleepInhibitor::Way>("way");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("portal first") << QStringList{"portal", "gnome", "logind", "screensaver"}
                                  << SleepInhibitor::Way::Portal
                                  << QStringList{"portal inhibit 4 正在播放", "portal release",
                                                 "portal inhibit 4 正在播放", "portal release"};
    QTest::newRow("GNOME without the portal") << QStringList{"gnome", "logind", "screensaver"}
                                              << SleepInhibitor::Way::GnomeSession
                                              << QStringList{"gnome inhibit orvel 4", "gnome release 701",
                                                             "gnome inhibit orvel 4", "gnome release 702"};
    // The logind log has no release entries, because letting go means closing the descriptor;
    // released() checks that instead.
    QTest::newRow("logind") << QStringList{"logind", "screensaver"} << SleepInhibitor::Way::Logind
                            << QStringList{"logind inhibit idle Orvel block", "logind inhibit idle Orvel block"};
    QTest::newRow("screen saver last") << QStringList{"screensaver"} << SleepInhibitor::Way::ScreenSaver
                                       << QStringList{"screensaver inhibit Orvel", "screensaver release 9",
                                                      "screensaver inhibit Orvel", "screensaver release 9"};
}

void TestDesktopServices::inhibitIsTakenAtPlayAndReleasedAtPause()
{
    QFETCH(QStringList, services);
    QFETCH(SleepInhibitor::Way, way);
    QFETCH(QStringList, calls);
    // The data tag makes each row's connection name distinct.
    StandInConnection desktop(QStringLiteral("inhibit-") + QTest::currentDataTag());
    InhibitLog log;
    // All four objects are built, but only the listed ones get a bus name, so the inhibitor can
    // find only those.
    PortalInhibit portal(log, desktop.bus());
    GnomeSessionManager gnome(log);
    Login1Manager logind(log);
    ScreenSaver screensaver(log);
    if (services.contains("portal"))
        QVERIFY(portal.start());
    if (services.contains("gnome"))
        QVERIFY(gnome.start(desktop.bus()));
    if (services.contains("logind"))
        QVERIFY(logind.start(desktop.bus())); // the system bus's service, here on the private bus
    if (services.contains("screensaver"))
        QVERIFY(screensaver.start(desktop.bus()));

    // Both arguments are the session connection, which is where logind is also registered in this
    // test.
    SleepInhibitor inhibitor(bus(), bus());
    QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
    for (int round = 0; round < 2; ++round) {
        inhibitor.setWanted(true); // play
        QTRY_VERIFY(inhibitor.held());
        QCOMPARE(inhibitor.way(), way);
        if (way == SleepInhibitor::Way::Logind)
            QVERIFY(!logind.released());
        inhibitor.setWanted(false); // pause
        // Pausing drops held() at once; the release call reaches the service later, hence the QTRY
        // checks.
        QVERIFY(!inhibitor.held());
        if (way == SleepInhibitor::Way::Logind)
            QTRY_VERIFY(logind.released());
    }
    QTRY_COMPARE(log.calls, calls);
    // held() changes twice per round, giving four changes over two rounds.
    QCOMPARE(held.count(), 4);
}

// Paused while the desktop was still answering: what it grants is let go at
// once, and the next play asks again.
void TestDesktopServices::pauseBeforeTheAnswerReleasesIt()
{
    StandInConnection desktop("inhibit-quick-pause");
    InhibitLog log;
    PortalInhibit portal(log, desktop.bus());
    QVERIFY(portal.start());
    SleepInhibitor inhibitor(bus(), bus());
    QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
    // Here the pause comes before the portal has answered.
    inhibitor.setWanted(true);
    inhibitor.setWanted(false);
    // The grant is released as soon as it arrives, so the log shows one inhibit and one release.
    QTRY_COMPARE(log.calls, (QStringList{"portal inhibit 4 正在播放", "portal release"}));
    QVERIFY(!inhibitor.held());
    QCOMPARE(held.count(), 2);
    inhibitor.setWanted(true);
    QTRY_VERIFY(inhibitor.held());
    // The next play sends a fresh inhibit, the third call in the log.
    QCOMPARE(log.calls.size(), 3);
}

void TestDesktopServices::withoutInhibitServicesNothingIsHeld()
{
    for (const QDBusConnection &connection : {bus(), noBus()}) {
        // The second connection is always disconnected, so no lock can be taken through it either.
        SleepInhibitor inhibitor(connection, noBus());
        QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
        inhibitor.setWanted(true);
        // The wait leaves any replies time to arrive. Nothing is held, and pausing afterwards
        // emits no change.
        QTest::qWait(300);
        QVERIFY(!inhibitor.held());
        QCOMPARE(held.count(), 0);
        inhibitor.setWanted(false);
        QCOMPARE(held.count(), 0);
    }
}

void TestDesktopServices::trayIsAvailableOnlyWithAWatcherAndAHost()
{
    {
        // No watcher: no tray.
        Tray tray(bus());
        tray.start();
        QTest::qWait(200);
        QVERIFY(!tray.available());
    }
    // Both are kept in unique_ptrs so the watcher can be made to go away partway through the test.
    auto watcherBus = std::make_unique<StandInConnection>("tray-watcher");
    auto watcher = std::make_unique<StatusNotifierWatcher>();
    QVERIFY(watcher->start(watcherBus->bus()));
    Tray tray(bus());
    QSignalSpy changed(&tray, &Tray::availableChanged);
    tray.start();
    // A watcher without a host: registered, yet nothing shows it.
    QTRY_COMPARE(watcher->registered, QStringList{tray.serviceName()});
    QTest::qWait(100);
    QVERIFY(!tray.available());
    watcher->setHost(true);
    QTRY_VERIFY(tray.available());
    watcher->setHost(false);
    QTRY_VERIFY(!tray.available());
    watcher->setHost(true);
    QTRY_VERIFY(tray.available());
    // The watcher goes (the panel quit) ...
    watcher.reset();
    watcherBus.reset();
    QTRY_VERIFY(!tray.available());
    // ... and a new one comes: the icon registers again.
    watcherBus = std::make_unique<StandInConnection>("tray-watcher-2");
    watcher = std::make_unique<StatusNotifierWatcher>();
    // The host is set before start, so the tray becomes available right after it registers again.
    watcher->host = true;
    QVERIFY(watcher->start(watcherBus->bus()));
    QTRY_VERIFY(tray.available());
    QCOMPARE(watcher->registered, QStringList{tray.serviceName()});
    // At least five changes are expected: on, off, on, off when the watcher goes, and on with the
    // new watcher.
    QVERIFY(changed.count() >= 5);
}

void TestDesktopServices::trayMenuActsAndFollowsPlaying()
{
    Tray tray(bus());
    tray.start();
    // The item is read from another connection, as a panel would read it.
    StandInConnection panel("tray-panel");
    // What a panel reads of the item (answered by this thread, so the calls
    // go on serving events while they wait).
    auto property = [&](const char *name) {
        // Properties.Get wraps the value in a QDBusVariant; an error reply yields an invalid
        // QVariant.
        QDBusMessage get = QDBusMessage::createMethodCall(tray.serviceName(), Tray::kItemPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        const QDBusMessage reply = panel.bus().call(get, QDBus::BlockWithGui);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().first().value<QDBusVariant>().variant()
                                                          : QVariant();
    };
    auto call = [&](const char *method) {
        QDBusMessage activate = QDBusMessage::createMethodCall(tray.serviceName(), Tray::kItemPath,
                                                               "org.kde.StatusNotifierItem", method);
        // Activate and SecondaryActivate take x and y coordinates; both are 0 here.
        activate << 0 << 0;
        return panel.bus().call(activate, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
    };
    QCOMPARE(property("Id").toString(), QStringLiteral("orvel"));
    QCOMPARE(property("IconName").toString(), QStringLiteral("orvel"));
    QCOMPARE(property("Status").toString(), QStringLiteral("Active"));
    const QString menuPath = property("Menu").value<QDBusObjectPath>().path();
    QCOMPARE(menuPath, QStringLiteral("/MenuBar"));
    // The drawn icon, for panels that cannot find it by name.
    QList<SniPixmap> icons;
    property("IconPixmap").value<QDBusArgument>() >> icons;
    QCOMPARE(icons.size(), 3);
    // The first pixmap is 22 by 22 at 4 bytes per pixel, which is 1936 bytes.
    QCOMPARE(icons.first().argb.size(), 22 * 22 * 4);

    // The menu types must be registered before the layout reply can be read into
    // DBusMenuLayoutItem.
    registerDBusMenuTypes();
    auto layout = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(tray.serviceName(), menuPath, "com.canonical.dbusmenu",
                                                           "GetLayout");
        // The layout is requested from the root (0), at full depth (-1), with no property filter.
        call << 0 << -1 << QStringList{};
        const QDBusMessage reply = panel.bus().call(call, QDBus::BlockWithGui);
        DBusMenuLayoutItem root;
        if (reply.type() == QDBusMessage::ReplyMessage)
            reply.arguments().at(1).value<QDBusArgument>() >> root;
        QStringList labels;
        for (const auto &child : root.children)
            labels << (child.properties.value("type").toString() == "separator"
                           ? QStringLiteral("-")
                           : child.properties.value("label").toString());
        return labels;
    };
    // The labels read play, next, show window, a separator, and quit.
    QCOMPARE(layout(), (QStringList{"播放", "下一首", "显示窗口", "-", "退出"}));

    QSignalSpy updated(&tray, &Tray::playingChanged);
    tray.setPlaying(true);
    // While playing, the first item reads pause instead of play.
    QCOMPARE(layout(), (QStringList{"暂停", "下一首", "显示窗口", "-", "退出"}));
    tray.setPlaying(false);
    QCOMPARE(layout().first(), QStringLiteral("播放"));
    QCOMPARE(updated.count(), 2);

    // Each item, and a click on the icon, asks for its action.
    QSignalSpy playPause(&tray, &Tray::playPauseRequested);
    QSignalSpy next(&tray, &Tray::nextRequested);
    QSignalSpy show(&tray, &Tray::showWindowRequested);
    QSignalSpy quit(&tray, &Tray::quitRequested);
    auto click = [&](int id) {
        QDBusMessage call = QDBusMessage::createMethodCall(tray.serviceName(), menuPath, "com.canonical.dbusmenu",
                                                           "Event");
        // The dbusmenu Event arguments are the item id, the event name, a data variant and a
        // timestamp.
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        panel.bus().call(call, QDBus::BlockWithGui);
    };
    click(Tray::PlayPause);
    click(Tray::Next);
    click(Tray::ShowWindow);
    click(Tray::Quit);
    // Clicks on the separator and on the unknown id 77 must emit nothing.
    click(Tray::Separator);
    click(77);
    // Activate and SecondaryActivate each add one to the play/pause and show counts between them,
    // which brings both to two.
    QVERIFY(call("Activate"));
    QVERIFY(call("SecondaryActivate"));
    QTRY_COMPARE(quit.count(), 1);
    QTRY_COMPARE(show.count(), 2);
    QCOMPARE(playPause.count(), 2);
    QCOMPARE(next.count(), 1);
}

void TestDesktopServices::followedPresenterAnnouncesItsNewProgramme()
{
    StandInConnection desktop("notifications-follow");
    NotificationService service;
    QVERIFY(service.start(desktop.bus()));
    QTemporaryDir dir;
    LibraryStore library(dir.path());
    FollowStore follows(library);
    Artist presenter;
    presenter.id = 31;
    presenter.name = "晨曦灵粮";
    presenter.shortName = "cxll";
    // Following with an empty list makes the first episode the checker reads count as new.
    QVERIFY(follows.follow(presenter, std::vector<Song>{}));
    FollowChecker checker(follows);
    int version = 0;
    // The reader returns one song whose id is 100 plus version, so raising version produces a new
    // episode.
    checker.setListReader([&version](FollowedItem) -> QCoro::Task<std::vector<Song>> {
        Song s;
        s.id = 100 + version;
        s.title = QStringLiteral("第一讲 饶恕的力量");
        s.path = "https://cdn.test/a.mp3";
        co_return std::vector<Song>{s};
    });
    Notifier notifier(bus());
    AppSettings settings(nullptr, nullptr);
    // A Taiwan locale makes announcements come out in traditional characters, as the title below
    // shows.
    settings.setSystemLocale(QLocale("zh_TW"));
    FollowAnnouncer announcer(&checker, &notifier, &settings);
    QSignalSpy opened(&announcer, &FollowAnnouncer::openRequested);
    QSignalSpy rounds(&checker, &FollowChecker::roundFinished);
    // A notification sent after what is checked: once it is shown, all before it were.
    auto settle = [&] {
        notifier.notify(QStringLiteral("marker"), QString());
        QTRY_VERIFY(!service.shown.isEmpty() && service.shown.last().title == QStringLiteral("marker"));
        // The marker is removed, so the counts that follow cover only real announcements.
        service.shown.removeLast();
    };

    checker.checkNow();
    QTRY_COMPARE(service.shown.size(), 1);
    // In the listener's script (following a Taiwan system).
    QCOMPARE(service.shown.first().title, QStringLiteral("晨曦靈糧 有新節目：第一講 饒恕的力量"));
    // The same list again: nothing new, nothing announced.
    checker.checkNow();
    QTRY_COMPARE(rounds.count(), 2);
    settle();
    QCOMPARE(service.shown.size(), 1);

    emit service.ActionInvoked(service.shown.first().id, "default");
    QTRY_COMPARE(opened.count(), 1);
    // The second argument of openRequested carries the announced song, which has id 100.
    QCOMPARE(opened.first().at(1).value<Song>().id, 100);

    // Turned off: a new episode is still new, but not announced.
    settings.setNotifyFollowedPrograms(false);
    version = 1;
    checker.checkNow();
    QTRY_COMPARE(rounds.count(), 3);
    settle();
    QCOMPARE(service.shown.size(), 1);
    // Two new episodes are counted, the first round's and version 1's; counting goes on while
    // announcements are off.
    QCOMPARE(follows.followed(FollowKind::Presenter, 31)->newEpisodes, 2);
    settings.setNotifyFollowedPrograms(true);
}

// The queue moves on while the listener is in another window: one notification
// names the new episode (in the listener's script), each taking the last one's
// place; the same episode again, the window in front or the switch off: none.
void TestDesktopServices::episodeChangeIsAnnouncedWhileAway()
{
    StandInConnection desktop("notifications-episode");
    NotificationService service;
    QVERIFY(service.start(desktop.bus()));
    // The raw pointer is kept while the model owns the player, so the test can pause and resume it
    // directly.
    auto *player = new FakeAudioPlayer;
    SongModel model{std::unique_ptr<AudioPlayer>(player)};
    model.initAudioPlayer();
    auto episode = [](qint64 id, const char *title) {
        Song s;
        s.id = id;
        s.title = QString::fromUtf8(title);
        s.artistName = QStringLiteral("晨曦灵粮");
        s.path = QStringLiteral("https://cdn.test/%1.mp3").arg(id);
        return s;
    };
    model.setSongs({episode(1, "第一讲 饶恕"), episode(2, "第二讲 发现"), episode(3, "第三讲 神迹")});
    Notifier notifier(bus());
    AppSettings settings(nullptr, nullptr);
    settings.setSystemLocale(QLocale("zh_TW"));
    EpisodeAnnouncer announcer(&model, &notifier, &settings);
    bool active = false;
    // The announcer asks this callback whether the window is in front; the test flips it through
    // active.
    announcer.setWindowActive([&active] { return active; });
    QSignalSpy show(&announcer, &EpisodeAnnouncer::showWindowRequested);
    // A notification sent after what is checked: once it is shown, all before it were.
    auto settle = [&] {
        notifier.notify(QStringLiteral("marker"), QString());
        QTRY_VERIFY(!service.shown.isEmpty() && service.shown.last().title == QStringLiteral("marker"));
        service.shown.removeLast();
    };

    // Off at first: nothing.
    await(player->resume());
    QVERIFY(model.isPlaying());
    model.setCurrentIndex(1);
    settle();
    // The episode changed while announcements were still off, so nothing was shown.
    QCOMPARE(service.shown.size(), 0);

    settings.setNotifyEpisodeChange(true);
    model.setCurrentIndex(2);
    QTRY_COMPARE(service.shown.size(), 1);
    // The title is the episode's title in traditional script, and the body is the presenter's
    // name.
    QCOMPARE(service.shown.at(0).title, QStringLiteral("第三講 神蹟"));
    QCOMPARE(service.shown.at(0).body, QStringLiteral("晨曦靈糧"));
    // A pause and play of the same episode is no change.
    await(player->pause());
    await(player->resume());
    settle();
    QCOMPARE(service.shown.size(), 1);
    // The next one takes its place on the desktop.
    model.setCurrentIndex(0);
    QTRY_COMPARE(service.shown.size(), 2);
    // The second announcement passes the first one's id, so it takes that notification's place.
    QCOMPARE(service.shown.at(1).replaces, service.shown.at(0).id);
    // The listener is looking at the window: nothing.
    active = true;
    model.setCurrentIndex(1);
    settle();
    QCOMPARE(service.shown.size(), 2);
    // A click on it asks for the window.
    emit service.ActionInvoked(service.shown.at(1).id, "default");
    QTRY_COMPARE(show.count(), 1);
}

ORVEL_TEST_MAIN(TestDesktopServices)
#include "test_desktop_services.moc"
