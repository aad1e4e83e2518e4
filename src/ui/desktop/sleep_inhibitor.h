#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <optional>

namespace orvel {

// Asks the desktop not to suspend while audio plays, and lets it go at pause.
//
// The desktop's ways of asking, tried in this order until one answers:
//  1. the desktop portal (org.freedesktop.portal.Inhibit, "suspend"): the one
//     interface GNOME, KDE and the other portal desktops share, and the only
//     one a sandboxed install can reach;
//  2. GNOME's session manager (org.gnome.SessionManager, "suspend"), for a
//     GNOME without the portal;
//  3. logind on the system bus ("idle", blocking): a session without a
//     desktop power manager suspends through logind's own idle action;
//  4. the screen saver (org.freedesktop.ScreenSaver), last: it keeps the
//     screen on too, which audio does not need, but on some desktops it is the
//     only interface their power manager honours.
// The first that answers is kept for the run. An absent service is no error:
// with none, nothing is held and one console line says so.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    enum class Way { None, Portal, GnomeSession, Logind, ScreenSaver };
    Q_ENUM(Way)

    // On the session and system buses, each connected when first needed.
    explicit SleepInhibitor(QObject *parent = nullptr);
    SleepInhibitor(const QDBusConnection &session, const QDBusConnection &system, QObject *parent = nullptr);
    ~SleepInhibitor() override;

    // Asks (true) or lets go (false); the answer comes later (heldChanged).
    void setWanted(bool wanted);
    [[nodiscard]] bool wanted() const { return m_wanted; }
    [[nodiscard]] bool held() const { return m_held != Way::None; }
    // The way the current or last inhibit was taken.
    [[nodiscard]] Way way() const { return m_way; }

signals:
    void heldChanged(bool held);

private:
    void request(Way from);
    void release();
    void taken(Way way, quint32 cookie, const QDBusObjectPath &handle, const QDBusUnixFileDescriptor &fd);
    [[nodiscard]] QDBusConnection busOf(Way way);

    std::optional<QDBusConnection> m_session;
    std::optional<QDBusConnection> m_system;
    bool m_wanted = false;
    bool m_asking = false;
    bool m_toldNone = false;
    Way m_way = Way::None;  // the way that answered last
    Way m_held = Way::None; // what is held now
    quint32 m_cookie = 0;
    QDBusObjectPath m_handle;
    QDBusUnixFileDescriptor m_fd;
};

} // namespace orvel
