/*
 * Turns the queue's move to another episode into one reusable desktop notification. It is sent
 * only while playing, only when the setting allows, and only when the window is not active. A
 * click on that notification asks for the window.
 */
#include "episode_announcer.h"

#include "app/app_settings.h"
#include "notifier.h"
#include "playback/song_model.h"

#include <QGuiApplication>

namespace orvel {

namespace {

// Every announcement uses this one key, so a new one replaces the last and the click handler can
// recognise it.
const QString kKey = QStringLiteral("episode-now-playing");

} // namespace

EpisodeAnnouncer::EpisodeAnnouncer(SongModel *model, Notifier *notifier, AppSettings *settings, QObject *parent)
    : QObject(parent), m_model(model), m_notifier(notifier), m_settings(settings),
      m_windowActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
    if (m_model) {
        connect(m_model, &SongModel::currentSongChanged, this, &EpisodeAnnouncer::check);
        connect(m_model, &SongModel::playingChanged, this, &EpisodeAnnouncer::check);
    }
    if (m_notifier) {
        connect(m_notifier, &Notifier::activated, this, [this](const QString &key) {
            if (key == kKey)
                emit showWindowRequested();
        });
    }
}

void EpisodeAnnouncer::check()
{
    if (!m_model || !m_model->isPlaying())
        return;
    const auto song = m_model->currentSong();
    if (!song)
        return;
    // The same episode again (a pause and play) is no change.
    const QString episode = QString::number(song->id) + QLatin1Char(' ') + song->path;
    // std::exchange stores the new identity before the comparison. An episode heard while the
    // window was active or the setting was off therefore still counts as heard, and is not
    // announced later on a pause and play.
    if (episode == std::exchange(m_last, episode))
        return;
    if (!m_notifier || !m_settings || !m_settings->notifyEpisodeChange() || m_windowActive())
        return;
    const QString title = song->title.value_or(song->albumtitle.value_or(QString()));
    QStringList about;
    for (const auto &part : {song->artistName, song->albumName})
        if (part && !part->isEmpty())
            about << *part;
    m_notifier->notify(m_settings->displayText(title), m_settings->displayText(about.join(QStringLiteral(" · "))),
                       kKey, QStringLiteral("now-playing"));
}

} // namespace orvel
