#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

namespace orvel {

class AppSettings;
class EpisodeAnnouncer;
class FollowAnnouncer;
class Follows;
class MyApp;
class Notifier;
class SleepInhibitor;
class Tray;

// The application's place on the desktop besides the media controls: the tray
// icon and its menu, the notifications, and keeping the computer awake while
// audio plays, all wired to the queue. Made before QML loads (QML reads the
// tray); nothing touches the session bus before start().
class DesktopServices : public QObject {
    Q_OBJECT
public:
    DesktopServices(MyApp &root, AppSettings &settings, QObject *parent = nullptr);
    ~DesktopServices() override;

    // Offers the tray icon and opens the notifications (once the window is up).
    void start();
    // Announces the new episodes the follows' checker finds, once both the
    // notifications and the follows are open; a click opens the episode.
    void setFollows(Follows *follows);

    [[nodiscard]] Tray &tray() const { return *m_tray; }
    // Null before start().
    [[nodiscard]] Notifier *notifier() const { return m_notifier.get(); }

private:
    MyApp &m_root;
    AppSettings &m_settings;
    std::unique_ptr<Tray> m_tray;
    std::unique_ptr<SleepInhibitor> m_inhibitor;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<EpisodeAnnouncer> m_episodes;
    QPointer<Follows> m_follows;
    std::unique_ptr<FollowAnnouncer> m_followAnnouncer;

    void announceFollows();
};

} // namespace orvel
