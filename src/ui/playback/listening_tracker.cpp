/*
 * Keeps one listening record per loaded item by turning queue and player signals into events for
 * the library. The constructor installs a record lookup on the model and subscribes to it and its
 * player. From then on, `itemLoaded` creates `m_current` and `itemLeaving` or `itemEnded` clears
 * it. Pause, position and seek signals only act on the item held between those two points. Every
 * write goes through `write()`, which also marks where the next Progress interval starts.
 */
#include "listening_tracker.h"

#include "player/audio_player.h"
#include "playback/listening_library.h"
#include "playback/song_model.h"

namespace orvel {

ListeningTracker::ListeningTracker(SongModel *model, ListeningLibrary *library, QObject *parent)
    : QObject(parent), m_model(model), m_library(library)
{
    if (!model)
        return;
    // The lambda holds a guarded pointer, so once the library is gone, lookups answer "no record"
    // instead of touching a dead object.
    QPointer<ListeningLibrary> lookupIn(library);
    model->setRecordLookup([lookupIn](const ListeningKey &key) -> std::optional<ListeningState> {
        if (!lookupIn || !lookupIn->available())
            return std::nullopt;
        const auto record = lookupIn->store()->record(key);
        return record ? std::optional(record->state) : std::nullopt;
    });
    connect(model, &SongModel::itemLeaving, this, &ListeningTracker::onLeaving);
    connect(model, &SongModel::itemLoaded, this, &ListeningTracker::onLoaded);
    connect(model, &SongModel::playingChanged, this, &ListeningTracker::onPlaying);
    connect(model, &SongModel::sought, this, &ListeningTracker::onSought);
    connect(model, &SongModel::itemEnded, this, &ListeningTracker::onEnded);
    AudioPlayer *player = &model->audioPlayer();
    connect(player, &AudioPlayer::positionChanged, this, &ListeningTracker::onPosition);
    // Kept here rather than in `m_current`, because the duration can arrive before `itemLoaded`;
    // `onLeaving` clears it.
    connect(player, &AudioPlayer::durationChanged, this, [this](qint64 ms) { m_durationMs = ms; });
}

void ListeningTracker::stop()
{
    // A paused item already got its Pause write, so Stop is only written while playing and only
    // after Start.
    if (m_current && m_current->started && m_model && m_model->isPlaying())
        write(ListeningEvent::Stop, m_current->positionMs);
}

void ListeningTracker::onLeaving()
{
    stop();
    m_current.reset();
    m_durationMs = 0;
}

void ListeningTracker::onLoaded(qint64 startMs)
{
    m_current.reset();
    const auto &loaded = m_model->loadedItem();
    if (!loaded || !loaded->key)
        return; // the live channel keeps no record
    // Both positions start at `startMs`. For a load at 30 000 ms, the first Progress is written
    // once the player reports 40 000 ms or more.
    m_current = Current{*loaded, false, startMs, startMs};
    // An item loaded while the model already plays gets its Start here, because no
    // `playingChanged` may follow.
    onPlaying();
}

void ListeningTracker::onPlaying()
{
    if (!m_current)
        return;
    if (m_model->isPlaying() && !m_current->started) {
        m_current->started = true;
        write(ListeningEvent::Start, m_current->positionMs);
    } else if (!m_model->isPlaying() && m_current->started) {
        write(ListeningEvent::Pause, m_current->positionMs);
    }
}

void ListeningTracker::onPosition(qint64 ms)
{
    // While a seek is on its way, or a broken stream is being got back, the
    // player reports where it was, or the top of a file opened again.
    if (!m_current || m_model->seeking() || m_model->reconnecting())
        return;
    m_current->positionMs = ms;
    // `writtenMs` moves with each write, so a Start, Seek or Pause also restarts the 10 s Progress
    // interval.
    if (m_current->started && m_model->isPlaying() && ms >= m_current->writtenMs + kProgressIntervalMs)
        write(ListeningEvent::Progress, ms);
}

void ListeningTracker::onSought(qint64 ms)
{
    if (!m_current)
        return;
    m_current->positionMs = ms;
    write(ListeningEvent::Seek, ms);
}

void ListeningTracker::onEnded()
{
    if (!m_current)
        return;
    // End uses the known duration when there is one, else the last trusted position.
    write(ListeningEvent::End, m_durationMs > 0 ? m_durationMs : m_current->positionMs);
    // Cleared so that later pause or position signals write nothing more for this load.
    m_current.reset();
}

void ListeningTracker::write(ListeningEvent event, qint64 positionMs)
{
    // Updated even without a library, so the Progress interval keeps counting.
    m_current->writtenMs = positionMs;
    if (m_library)
        m_library->recordProgress(*m_current->item.key, m_current->item.item, positionMs, m_durationMs, event);
}

} // namespace orvel
