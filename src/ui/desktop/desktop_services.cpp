/*
 * Wires the tray, the sleep inhibitor and the desktop notifications to the application's queue.
 * The constructor connects the tray's buttons and the queue's playing state straight away, while
 * start() creates the notifier and the episode announcer. The follow announcer is made only once
 * both a notifier and a follows object with a checker exist, whichever of start() or setFollows()
 * comes last.
 */
#include "desktop_services.h"

#include "app/app_settings.h"
#include "app/my_app.h"
#include "episode_announcer.h"
#include "follow_announcer.h"
#include "notifier.h"
#include "playback/song_model.h"
#include "quick/follows.h"
#include "sleep_inhibitor.h"
#include "tray.h"

#include <QCoreApplication>

namespace orvel {

DesktopServices::DesktopServices(MyApp &root, AppSettings &settings, QObject *parent)
    : QObject(parent), m_root(root), m_settings(settings), m_tray(std::make_unique<Tray>(static_cast<QObject *>(nullptr))),
      m_inhibitor(std::make_unique<SleepInhibitor>())
{
    SongModel *queue = root.songModel();
    // Each change of playing state updates both the tray's play/pause look and whether sleep is
    // held off, so the two stay in step.
    connect(queue, &SongModel::playingChanged, this, [this, queue] {
        m_tray->setPlaying(queue->isPlaying());
        m_inhibitor->setWanted(queue->isPlaying());
    });
    connect(m_tray.get(), &Tray::playPauseRequested, queue, &SongModel::togglePlayPause);
    connect(m_tray.get(), &Tray::nextRequested, queue, &SongModel::next);
    connect(m_tray.get(), &Tray::showWindowRequested, &root, &MyApp::raiseRequested);
    // Queued: the menu's call is answered before the application goes.
    connect(m_tray.get(), &Tray::quitRequested, &root, &MyApp::quit, Qt::QueuedConnection);
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::start()
{
    // The notifier marks that start() already ran, so a second call returns without making a
    // second tray or notifier.
    if (m_notifier)
        return;
    m_tray->start();
    m_notifier = std::make_unique<Notifier>();
    m_episodes = std::make_unique<EpisodeAnnouncer>(m_root.songModel(), m_notifier.get(), &m_settings);
    connect(m_episodes.get(), &EpisodeAnnouncer::showWindowRequested, &m_root, &MyApp::raiseRequested);
    announceFollows();
}

void DesktopServices::setFollows(Follows *follows)
{
    m_follows = follows;
    if (follows)
        connect(follows, &Follows::availableChanged, this, &DesktopServices::announceFollows);
    announceFollows();
}

void DesktopServices::announceFollows()
{
    // The announcer is made at most once; later availableChanged signals return here early.
    if (m_followAnnouncer || !m_notifier || !m_follows || !m_follows->checker())
        return;
    m_followAnnouncer = std::make_unique<FollowAnnouncer>(m_follows->checker(), m_notifier.get(), &m_settings);
    connect(m_followAnnouncer.get(), &FollowAnnouncer::openRequested, this,
            [this](const FollowedItem &item, const Song &episode) {
                emit m_root.raiseRequested();
                // m_follows is a QPointer, so it reads null if the follows object was destroyed
                // after the announcer was made.
                if (m_follows)
                    m_follows->openEpisode(item, episode);
            });
}

} // namespace orvel
