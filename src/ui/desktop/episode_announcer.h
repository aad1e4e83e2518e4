#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace orvel {

class AppSettings;
class Notifier;
class SongModel;

// When the queue moves on to another episode while the listener is in another
// window, a notification names it (if the listener turned these on; off at
// first). Each new one takes the place of the last. A click on it asks for
// the window.
class EpisodeAnnouncer : public QObject {
    Q_OBJECT
public:
    EpisodeAnnouncer(SongModel *model, Notifier *notifier, AppSettings *settings, QObject *parent = nullptr);

    // Whether the listener is looking at the window (then nothing is
    // announced); the application's state unless set (tests).
    void setWindowActive(std::function<bool()> active) { m_windowActive = std::move(active); }

signals:
    void showWindowRequested();

private:
    void check();

    QPointer<SongModel> m_model;
    QPointer<Notifier> m_notifier;
    QPointer<AppSettings> m_settings;
    std::function<bool()> m_windowActive;
    QString m_last; // the episode announced or heard last
};

} // namespace orvel
