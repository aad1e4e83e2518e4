#pragma once

#include <QObject>
#include <memory>

namespace orvel {

class AppSettings;
class EpisodeAnnouncer;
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
};

} // namespace orvel
