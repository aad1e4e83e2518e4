/*
 * Keeps the application's playback queue and drives its audio player. The queue is a list of
 * songs, a parallel list of per-entry origins, a current index, and an album-with-category or
 * artist context from which listening keys are built. Controls such as next, previous and
 * togglePlayPause go through playLogged to play, which works out the queued item, asks the record
 * lookup where it begins, opens it in the player and then announces it with announceLoaded. Player
 * signals wired once in initAudioPlayer come back in: an end goes to songEnded, and a break or
 * error starts a timed recovery that retryStream carries out. A recovery generation counter,
 * bumped by each recovery step or cancel, lets any awaited retry see that it has been overtaken.
 */
#include "song_model.h"

#include "config/host_config.h"

#include "blocs/abp_mark_bloc.h"
#include "models/record_fields.h"
#include "quick/catalog_list_model.h"
#include "app/my_app.h"
#include "player/audio_player.h"
#include "platform/console.h"

#include <QJSEngine>
#include <QPointer>

namespace orvel {

namespace {

// The live channel's one item (artist 1000), or its address in any list.
bool isLiveSong(const Song &song)
{
    // The address test requires a non-empty path, so a song without a path is judged by its artist
    // id alone.
    return song.artistId == kLiveStreamArtistId
        || (!song.path.isEmpty() && song.path == HostConfig::current().liveStreamAddress);
}

// The key of a queued song; the live channel keeps no record, however it was listed.
std::optional<ListeningKey> keyOf(const ListenedItem &item)
{
    // Live items get no key, so beginningOf starts them at 0 and recordAt reports nothing for
    // them.
    return isLiveSong(item.song) ? std::nullopt : ListeningKey::forSong(item.song, item.context);
}

} // namespace

// Both timers are single-shot. beginRecovery sets the recovery delay per attempt. The stall
// timer's timeout re-runs updateReconnecting, so a stall shows only once it has lasted
// kStallShownMs.
SongModel::SongModel(std::unique_ptr<AudioPlayer> player, QObject *parent)
    : QObject(parent), m_audioPlayer(std::move(player))
{
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] { retryStream(); });
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    m_stallTimer->setInterval(kStallShownMs);
    connect(m_stallTimer, &QTimer::timeout, this, &SongModel::updateReconnecting);
}

SongModel::~SongModel() = default;

void SongModel::setSongs(std::vector<Song> songs, std::vector<std::optional<ListeningContext>> origins)
{
    // Origins are padded with nullopt or cut to one per song, so both lists can be read by the
    // same row. An empty origins list means every song takes the queue's context.
    origins.resize(songs.size());
    m_origins = std::move(origins);
    m_songs = std::move(songs);
    // The current index is left as it was; an index beyond the new list is read as the first song
    // by currentSong and itemFor.
    emit songsReplaced();
    emit songsChanged();
    emit currentSongChanged();
    notify();
}

void SongModel::setCurrentIndex(int index)
{
    // Any index is stored without a range check; readers treat an out-of-range one as row 0.
    // changed is sent even when the index is unchanged.
    if (m_currentIndex != index) {
        m_currentIndex = index;
        emit currentIndexChanged();
        emit currentSongChanged();
    }
    notify();
}

void SongModel::setCurrentAlbum(Album album)
{
    // Album and artist contexts exclude each other: setting the album drops the artist, and
    // currentArtistChanged fires only when one was there.
    m_currentAlbum = std::move(album);
    const bool hadArtist = m_currentArtist.has_value();
    m_currentArtist.reset();
    emit currentAlbumChanged();
    if (hadArtist)
        emit currentArtistChanged();
    notify();
}

void SongModel::setCurrentArtist(Artist artist)
{
    // The mirror of setCurrentAlbum: the album is dropped and signalled only if it was set, and
    // the category is kept.
    m_currentArtist = std::move(artist);
    const bool hadAlbum = m_currentAlbum.has_value();
    m_currentAlbum.reset();
    emit currentArtistChanged();
    if (hadAlbum)
        emit currentAlbumChanged();
    notify();
}

void SongModel::setCurrentAlbumCategory(std::optional<AlbumCategory> category)
{
    m_currentAlbumCategory = std::move(category);
    emit currentAlbumCategoryChanged();
    notify();
}

void SongModel::setPlayNow(bool playNow)
{
    if (m_playNow != playNow) {
        m_playNow = playNow;
        emit playNowChanged();
    }
    notify();
}

void SongModel::setPlaying(bool playing)
{
    if (m_isPlaying != playing) {
        m_isPlaying = playing;
        emit playingChanged();
    }
    notify();
}

void SongModel::setUrl(QString url)
{
    m_url = std::move(url);
    emit urlChanged();
    notify();
}

void SongModel::setDuration(Duration duration)
{
    m_duration = duration;
    emit durationChanged();
    notify();
}

void SongModel::setPosition(Duration position)
{
    m_position = position;
    emit positionChanged();
    notify();
}

std::optional<Song> SongModel::currentSong() const
{
    if (!m_songs || m_songs->empty())
        return std::nullopt;
    if (m_currentIndex < 0 || m_currentIndex >= int(m_songs->size()))
        return m_songs->front();
    return (*m_songs)[size_t(m_currentIndex)];
}

std::optional<Song> SongModel::nextSong()
{
    // Wraps to row 0 past the last song: with 3 songs, index 2 becomes 3, equals n, and so becomes
    // 0. With no songs the index settles at 0 and currentSong gives nothing. The signals fire even
    // when the index did not change.
    const int n = length();
    if (m_currentIndex < n)
        ++m_currentIndex;
    if (m_currentIndex == n)
        m_currentIndex = 0;
    // An index left beyond a shorter list starts again from the top.
    if (m_currentIndex > n)
        m_currentIndex = 0;
    emit currentIndexChanged();
    emit currentSongChanged();
    notify();
    return currentSong();
}

std::optional<Song> SongModel::prevSong()
{
    // Steps back within the list, else goes to the last row. With 3 songs, index 0 wraps to 2;
    // index 3 becomes 2 by the decrement and index 7 becomes 2 by the fallback. An empty list
    // leaves 0.
    if (m_currentIndex > 0 && m_currentIndex <= length())
        --m_currentIndex;
    else
        m_currentIndex = std::max(0, length() - 1);
    emit currentIndexChanged();
    emit currentSongChanged();
    notify();
    return currentSong();
}

void SongModel::initAudioPlayer()
{
    // The flag keeps a second call from connecting every handler twice.
    if (m_initialised)
        return;
    m_initialised = true;
    connect(m_audioPlayer.get(), &AudioPlayer::durationChanged, this,
            [this](qint64 ms) { setDuration(Duration(ms)); });
    connect(m_audioPlayer.get(), &AudioPlayer::positionChanged, this,
            [this](qint64 ms) { m_playerPositionMs = ms; });
    connect(m_audioPlayer.get(), &AudioPlayer::completed, this, [this] {
        // The live channel never ends: an end is a broken stream.
        if (isLive() && m_url) {
            beginRecovery(-1);
            return;
        }
        songEnded();
    });
    connect(m_audioPlayer.get(), &AudioPlayer::streamBroken, this, [this](qint64 positionMs) {
        // Nothing is loaded (never played, or the queue was emptied), so there is nothing to
        // reconnect.
        if (!m_url)
            return;
        // Broken again right where the last recovery went on: the file really
        // ends there (its length was misreported), so it counts as the end.
        if (m_recovery.recoveredAtMs >= 0 && positionMs < m_recovery.recoveredAtMs + 1000) {
            // Cleared so that a later break is not matched against this old position again.
            m_recovery.recoveredAtMs = -1;
            songEnded();
            return;
        }
        // A live break always rejoins at the live edge (-1). Otherwise retryStream seeks back to
        // the reported position. For example, with recoveredAtMs at 120000, a break at 120500 ms
        // ended the song above, while one at 121500 ms comes here.
        beginRecovery(isLive() ? -1 : positionMs);
    });
    connect(m_audioPlayer.get(), &AudioPlayer::stalledChanged, this, [this](bool stalled) {
        m_stalled = stalled;
        // A stall that clears within kStallShownMs stops the timer and is never shown.
        // updateReconnecting runs at once, so a cleared stall also clears the display.
        if (stalled)
            m_stallTimer->start();
        else
            m_stallTimer->stop();
        updateReconnecting();
    });
    // The playing flag follows the player, so no screen shows playing while nothing plays.
    connect(m_audioPlayer.get(), &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
        if (state == AudioPlayer::State::Playing && !m_isPlaying)
            setPlaying(true);
        else if (state == AudioPlayer::State::Paused && m_isPlaying)
            setPlaying(false);
    });
    connect(m_audioPlayer.get(), &AudioPlayer::errorOccurred, this, [this](const QString &message) {
        console(QStringLiteral("audioPlayer error: ") + message);
        // The flag is read before it is cleared, because only a stream that was playing is
        // recovered. A failure while paused only logs and clears the flag.
        const bool wasPlaying = m_isPlaying;
        setPlaying(false);
        // A stream that fails while it plays is got back, from where it was.
        if (wasPlaying && m_url)
            beginRecovery(isLive() ? -1 : m_playerPositionMs);
    });
}

QCoro::Task<> SongModel::play(Song song)
{
    // The model may be destroyed while the player is awaited. After each co_await only guard is
    // used, and a null guard ends the coroutine quietly.
    QPointer<SongModel> guard(this);
    // A new play overrides any recovery: the cancel bumps the generation, so a retry still in
    // flight discards its result.
    cancelRecovery();
    // A local copy, when the callback names one, replaces the song's path for the player and m_url
    // only.
    const QString address = m_localCopy ? m_localCopy(song).value_or(song.path) : song.path;
    const AudioPlayer::State state = m_audioPlayer->state();
    // The same address is still open, paused or playing: there is no reload and no new record. On
    // a playing song, play only refreshes the flag.
    if (m_url && *m_url == address && (state == AudioPlayer::State::Paused || state == AudioPlayer::State::Playing)) {
        // Already loaded: go on where it is rather than starting over; the
        // live channel rejoins at its live edge instead.
        if (state == AudioPlayer::State::Paused && isLive()) {
            auto rejoin = m_audioPlayer->play(address);
            co_await std::move(rejoin);
        } else if (state == AudioPlayer::State::Paused) {
            auto resume = m_audioPlayer->resume();
            co_await std::move(resume);
        }
        // A pause pressed while the file opened wins over this play.
        if (guard)
            guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
        co_return;
    }
    // A new item, or the loaded one again after it ended or failed: the item
    // is worked out now, from the queue as it is when it is asked for.
    QueuedItem item = itemFor(song);
    // The same address again, after it ended or failed: it is reloaded but not reported as a new
    // play below.
    const bool again = m_url && *m_url == address;
    // Sent while m_loaded still holds the old item, so handlers can see which item is leaving.
    emit itemLeaving();
    m_loaded.reset();
    // Where it begins is read once the leaving item's record is written (it
    // may be this item again); the file opens there.
    const qint64 startMs = beginningOf(item);
    // On failure m_loaded stays empty and m_url keeps the previous address. The flag is corrected
    // and the exception goes on to the caller.
    try {
        auto start = m_audioPlayer->play(address, Duration(startMs));
        co_await std::move(start);
    } catch (...) {
        // A failed load stops what played before it: say so.
        if (guard)
            guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
        throw;
    }
    if (!guard)
        co_return;
    // Only a new address is reported to the mark bloc, so replaying an ended file is not counted
    // again.
    if (!again && guard->m_abpMarkBloc)
        guard->m_abpMarkBloc->add(MarkSongPlayed{song});
    guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
    guard->announceLoaded(std::move(item), address, startMs);
}

QCoro::Task<> SongModel::cue(std::optional<qint64> positionMs)
{
    QPointer<SongModel> guard(this);
    const auto song = currentSong();
    // Nothing is loaded for an empty queue or the live channel; the player keeps what it has.
    if (!song || isLive())
        co_return;
    QueuedItem item = itemFor(*song);
    // A given position is floored at 0, so -500 becomes 0. With no position given, the record's
    // resume position is used.
    const qint64 startMs = positionMs ? std::max<qint64>(0, *positionMs) : beginningOf(item);
    const QString address = m_localCopy ? m_localCopy(*song).value_or(song->path) : song->path;
    cancelRecovery();
    emit itemLeaving();
    m_loaded.reset();
    try {
        auto load = m_audioPlayer->setSourceUrl(address, Duration(startMs));
        co_await std::move(load);
    } catch (...) {
        // A load failure is only logged: m_loaded stays cleared and m_url unchanged until the next
        // play or cue.
        console(QStringLiteral("queue item not loaded: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!guard)
        co_return;
    guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
    guard->announceLoaded(std::move(item), address, startMs);
}

void SongModel::announceLoaded(QueuedItem item, const QString &address, qint64 startMs)
{
    // m_loaded is set before setUrl, so handlers of urlChanged and itemLoaded already find the new
    // item.
    m_loaded = std::move(item);
    setUrl(address);
    emit itemLoaded(startMs);
    // A start at 0 leaves the shown position to the player's later reports.
    if (startMs <= 0)
        return;
    // Where it was left (the player opened the file there): the display
    // shows it at once, before the player's first position arrives.
    m_playerPositionMs = startMs;
    setPosition(Duration(startMs));
}

QCoro::Task<> SongModel::seekPlayer(qint64 ms)
{
    QPointer<SongModel> guard(this);
    // The counter rises before the await and falls after it, whether the seek worked or failed.
    // The exception is held until then, so seeking() cannot stay true after a failure. Overlapping
    // seeks each add one.
    ++m_seeksPending;
    std::exception_ptr failure;
    try {
        auto task = m_audioPlayer->seek(std::chrono::milliseconds(ms));
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard)
        --guard->m_seeksPending;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SongModel::seek(Duration position)
{
    // sought carries the target before the player has moved.
    emit sought(position.count());
    auto task = seekPlayer(position.count());
    co_await std::move(task);
}

QueuedItem SongModel::itemFor(const Song &song) const
{
    // The current entry when it is this song (an index beyond a shorter list
    // means the first), else the first entry that is.
    const int current = m_currentIndex >= 0 && m_currentIndex < length() ? m_currentIndex : 0;
    if (length() > 0 && (*m_songs)[size_t(current)] == song)
        return *itemAt(current);
    for (int row = 0; row < length(); ++row) {
        if ((*m_songs)[size_t(row)] == song)
            return *itemAt(row);
    }
    // A song not in the queue gets the queue's context and a key built from it.
    ListenedItem item{song, queueContext()};
    auto key = keyOf(item);
    return QueuedItem{std::move(item), std::move(key)};
}

qint64 SongModel::beginningOf(const QueuedItem &item) const
{
    // The item begins at 0 when it has no key (the live channel), when no lookup is installed, or
    // when it has no record.
    if (!item.key || !m_recordLookup)
        return 0;
    const auto state = m_recordLookup(*item.key);
    return state ? resumePositionMs(*state) : 0;
}

std::optional<ListeningState> SongModel::recordAt(int row) const
{
    const auto item = itemAt(row);
    if (!item || !item->key || !m_recordLookup)
        return std::nullopt;
    return m_recordLookup(*item->key);
}

ListeningContext SongModel::queueContext() const
{
    // An artist context leaves album and category empty. Otherwise album and category are copied
    // as they are; for a plain list both may be empty.
    ListeningContext context;
    if (m_currentArtist) {
        context.artist = m_currentArtist;
        return context;
    }
    context.album = m_currentAlbum;
    context.albumCategory = m_currentAlbumCategory;
    return context;
}

ListeningContext SongModel::originAt(int row) const
{
    // Rows outside m_origins and rows without an origin share the queue's context, so changing the
    // context changes the key of each such row.
    if (row >= 0 && row < int(m_origins.size()) && m_origins[size_t(row)])
        return *m_origins[size_t(row)];
    return queueContext();
}

std::optional<QueuedItem> SongModel::itemAt(int row) const
{
    if (row < 0 || row >= length())
        return std::nullopt;
    ListenedItem item{(*m_songs)[size_t(row)], originAt(row)};
    auto key = keyOf(item);
    return QueuedItem{std::move(item), std::move(key)};
}

QCoro::Task<> playLogged(SongModel *model, Song song)
{
    try {
        auto task = model->play(std::move(song));
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("play failed: ") + describeError(std::current_exception()));
    }
}

void SongModel::next()
{
    // The index advances before the play starts; if the play fails, the index stays on the new
    // row.
    const std::optional<Song> song = nextSong();
    if (!song)
        return;
    console(QStringLiteral("next: path: ") + song->path);
    playLogged(this, *song);
}

namespace {

QCoro::Task<> pauseLogged(SongModel *model)
{
    QPointer<SongModel> guard(model);
    try {
        // The flag is cleared after the await whether or not the pause succeeded.
        auto task = model->audioPlayer().pause();
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("pause failed: ") + describeError(std::current_exception()));
    }
    if (guard)
        guard->setPlaying(false);
}

} // namespace

void SongModel::pausePlayback()
{
    // Recovery is cancelled first, so a pending retry cannot restart the stream after the pause.
    cancelRecovery();
    pauseLogged(this);
}

void SongModel::songEnded()
{
    // itemEnded goes out before the index moves, while m_loaded still names the item that ended.
    emit itemEnded();
    // std::exchange reads and clears the flag in one step, so the stop applies to one end only.
    // nextSong wraps, so the last item's end cues the first.
    if (std::exchange(m_stopAfterCurrent, false)) {
        setPlaying(false);
        emit stoppedAfterCurrent();
        // Stopped after this item, not in it: the next play goes on with the
        // next item (loaded paused, where its record left it) instead of
        // hearing the finished one again.
        if (nextSong())
            cue();
        return;
    }
    next();
}

void SongModel::beginRecovery(qint64 positionMs)
{
    if (!m_url)
        return;
    // The first break of a run records the address and starts the clock that limits the whole run;
    // later breaks in the same run keep both.
    if (!m_recovery.active) {
        m_recovery.active = true;
        m_recovery.attempt = 0;
        m_recovery.url = *m_url;
        m_recoveryClock.start();
        console(QStringLiteral("stream broken at %1 ms: reconnecting").arg(positionMs));
    }
    // A break during a recovery keeps the position first reached.
    if (positionMs >= 0 || m_recovery.attempt == 0)
        m_recovery.positionMs = positionMs;
    m_recovery.recoveredAtMs = -1;
    // Bumping the generation invalidates any retryStream still awaiting the player.
    ++m_recovery.generation;
    // The delay doubles per attempt and is capped. Attempts 0 to 4 wait 1, 2, 4, 8 and 16 s;
    // attempt 5 would be 32 s and waits 30 s. Capping the shift at 10 keeps the shifted value
    // small.
    const qint64 delay = std::min(kLongestRetryMs, kFirstRetryMs << std::min(m_recovery.attempt, 10));
    // Gives up when the next try would land past 10 minutes after the first break, for example 9
    // min 45 s elapsed plus a 30 s delay; the flag then shows stopped.
    if (m_recoveryClock.elapsed() + delay > kRecoveryLimitMs) {
        console(QStringLiteral("stream not recovered; giving up"));
        cancelRecovery();
        setPlaying(false);
        return;
    }
    m_recoveryTimer->start(int(delay));
    updateReconnecting();
}

void SongModel::cancelRecovery()
{
    if (!m_recovery.active)
        return;
    m_recovery.active = false;
    // The bump makes an in-flight retryStream return without touching state.
    ++m_recovery.generation;
    m_recoveryTimer->stop();
    updateReconnecting();
}

QCoro::Task<> SongModel::retryStream()
{
    QPointer<SongModel> guard(this);
    // Generation, address and position are copied before the first await, because beginRecovery or
    // cancelRecovery may change m_recovery meanwhile.
    const quint64 generation = m_recovery.generation;
    const QString url = m_recovery.url;
    const qint64 position = m_recovery.positionMs;
    // Counted at the start, so a failed attempt's rescheduling waits longer.
    ++m_recovery.attempt;
    QString failure;
    try {
        // The recovery address is played as stored, without the local-copy lookup. A position of 0
        // or -1 (the start or the live edge) skips the seek.
        auto start = m_audioPlayer->play(url);
        co_await std::move(start);
        if (guard && position > 0 && generation == guard->m_recovery.generation) {
            auto seek = guard->m_audioPlayer->seek(std::chrono::milliseconds(position));
            co_await std::move(seek);
        }
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // Something else was played or paused meanwhile: that wins.
    if (!guard || generation != guard->m_recovery.generation || !guard->m_recovery.active)
        co_return;
    // A failed attempt schedules the next one from the same position. beginRecovery finds the run
    // active and keeps its clock.
    if (!failure.isEmpty()) {
        console(QStringLiteral("reconnect failed: ") + failure);
        guard->beginRecovery(position);
        co_return;
    }
    console(QStringLiteral("reconnected at %1 ms").arg(position));
    guard->m_recovery.active = false;
    // Records where playback went on, so the streamBroken handler reads a break within the next
    // second as the real end.
    guard->m_recovery.recoveredAtMs = position;
    guard->m_recoveryTimer->stop();
    guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
    guard->updateReconnecting();
}

void SongModel::updateReconnecting()
{
    // Shown while a recovery runs, or once a stall has outlasted the stall timer, that is, while
    // still stalled with the timer no longer running. The signals go out only on a change.
    const bool now = m_recovery.active || (m_stalled && !m_stallTimer->isActive());
    if (now == m_reconnecting)
        return;
    m_reconnecting = now;
    emit reconnectingChanged();
    notify();
}

void SongModel::resumePlayback()
{
    // Play of the loaded address resumes it; anything else starts the current song.
    if (auto song = currentSong())
        playLogged(this, *song);
}

void SongModel::togglePlayPause()
{
    if (m_isPlaying)
        pausePlayback();
    else
        resumePlayback();
}

void SongModel::previous()
{
    if (auto song = prevSong())
        playLogged(this, *song);
}

bool SongModel::isLive() const
{
    const auto song = currentSong();
    return song && isLiveSong(*song);
}

namespace {

QCoro::Task<> seekLogged(SongModel *model, qint64 ms)
{
    try {
        auto task = model->seek(std::chrono::milliseconds(ms));
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("seek failed: ") + describeError(std::current_exception()));
    }
}

} // namespace

void SongModel::seekTo(qint64 ms)
{
    // Nothing is sought on the live channel or before any address is loaded.
    if (isLive() || !m_url)
        return;
    ms = std::max<qint64>(0, ms);
    // The upper clamp applies only once a positive duration is known: 200000 against a 180000 ms
    // song becomes 180000, and -3000 becomes 0.
    if (m_duration && m_duration->count() > 0)
        ms = std::min<qint64>(ms, m_duration->count());
    // Both positions are set before the player moves, so the display jumps at once and a following
    // seekBy builds on the target.
    m_playerPositionMs = ms;
    setPosition(Duration(ms));
    seekLogged(this, ms);
}

void SongModel::seekBy(qint64 deltaMs)
{
    // Relative to the player's last position: at 50000 ms, -15000 gives 35000. seekTo then clamps
    // the result.
    seekTo(m_playerPositionMs + deltaMs);
}

QVariantMap SongModel::currentSongMap() const
{
    const auto song = currentSong();
    return song ? toVariantMap(*song) : QVariantMap();
}

namespace {

template <typename T>
QVariant valueOf(const std::optional<T> &record)
{
    return record ? QVariant::fromValue(*record) : QVariant();
}

} // namespace

QVariant SongModel::currentAlbumValue() const
{
    return valueOf(m_currentAlbum);
}

QVariant SongModel::currentAlbumCategoryValue() const
{
    return valueOf(m_currentAlbumCategory);
}

QVariant SongModel::currentArtistValue() const
{
    return valueOf(m_currentArtist);
}

SongModel *SongModel::create(QQmlEngine *, QJSEngine *engine)
{
    SongModel *model = MyApp::instance()->songModel();
    // C++ ownership keeps the QML engine from deleting the application's model.
    engine->setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

void SongModel::playFrom(CatalogListModel *list, int row)
{
    if (!list)
        return;
    // The list's songs are copied as they are now. The queue gets no origins, so every row takes
    // whatever context is set afterwards.
    std::vector<Song> songs = list->songs();
    if (row < 0 || row >= int(songs.size()))
        return;
    setSongs(std::move(songs));
    setCurrentIndex(row);
}

void SongModel::setAlbumContext(const QVariant &album, const QVariant &category)
{
    // An argument of another type leaves the album as it is. The category is always replaced, and
    // cleared when absent.
    if (album.metaType() == QMetaType::fromType<Album>())
        setCurrentAlbum(album.value<Album>());
    if (category.metaType() == QMetaType::fromType<AlbumCategory>())
        setCurrentAlbumCategory(category.value<AlbumCategory>());
    else
        setCurrentAlbumCategory(std::nullopt);
}

void SongModel::setArtistContext(const QVariant &artist)
{
    if (artist.metaType() == QMetaType::fromType<Artist>())
        setCurrentArtist(artist.value<Artist>());
}

namespace {

ListeningContext contextOf(const QVariant &album, const QVariant &category, const QVariant &artist)
{
    ListeningContext context;
    // Artist wins over album, as in queueContext; values of other types are ignored.
    if (artist.metaType() == QMetaType::fromType<Artist>()) {
        context.artist = artist.value<Artist>();
        return context;
    }
    if (album.metaType() == QMetaType::fromType<Album>())
        context.album = album.value<Album>();
    if (category.metaType() == QMetaType::fromType<AlbumCategory>())
        context.albumCategory = category.value<AlbumCategory>();
    return context;
}

std::optional<Song> songOfRow(CatalogListModel *list, int row)
{
    if (!list)
        return std::nullopt;
    std::vector<Song> songs = list->songs();
    if (row < 0 || row >= int(songs.size()))
        return std::nullopt;
    return std::move(songs[size_t(row)]);
}

} // namespace

bool SongModel::belongsToQueue(const Song &song, const std::optional<ListeningContext> &origin) const
{
    // In an album queue a song belongs when its origin names the same album id or, without an
    // origin, when its own album id matches. Artist queues are compared the same way by artist id.
    if (m_currentAlbum) {
        if (origin)
            return origin->album && origin->album->id == m_currentAlbum->id;
        return song.albumId && *song.albumId == m_currentAlbum->id;
    }
    if (m_currentArtist) {
        if (origin)
            return origin->artist && origin->artist->id == m_currentArtist->id;
        return song.artistId && *song.artistId == m_currentArtist->id;
    }
    return true; // a plain list takes anything
}

void SongModel::setContext(const ListeningContext &context)
{
    // An artist context goes through setCurrentArtist, which drops the album; the category is left
    // as it is.
    if (context.artist) {
        setCurrentArtist(*context.artist);
        return;
    }
    if (context.album) {
        setCurrentAlbum(*context.album);
    } else if (m_currentAlbum || m_currentArtist) {
        const bool hadAlbum = std::exchange(m_currentAlbum, std::nullopt).has_value();
        const bool hadArtist = std::exchange(m_currentArtist, std::nullopt).has_value();
        if (hadAlbum)
            emit currentAlbumChanged();
        if (hadArtist)
            emit currentArtistChanged();
    }
    // The category always comes from the context, so an album without one clears it.
    setCurrentAlbumCategory(context.albumCategory);
}

void SongModel::becomePlainList()
{
    // Every entry keeps the context it was queued with, so its key and its
    // picture stay its own.
    for (int row = 0; row < length(); ++row) {
        if (!m_origins[size_t(row)])
            m_origins[size_t(row)] = queueContext();
    }
    const bool hadAlbum = std::exchange(m_currentAlbum, std::nullopt).has_value();
    const bool hadArtist = std::exchange(m_currentArtist, std::nullopt).has_value();
    const bool hadCategory = std::exchange(m_currentAlbumCategory, std::nullopt).has_value();
    if (hadAlbum)
        emit currentAlbumChanged();
    if (hadArtist)
        emit currentArtistChanged();
    if (hadCategory)
        emit currentAlbumCategoryChanged();
}

void SongModel::insertSong(Song song, std::optional<ListeningContext> origin, int at)
{
    // The song becomes the only row, with no origin of its own. Its origin becomes the whole
    // queue's context, or none (a plain list).
    if (length() == 0) {
        // The first item: its list is the queue's context.
        emit queueAboutToBeEdited(QueueEdit::Insert, 0, 0, 0);
        m_songs = std::vector<Song>{std::move(song)};
        m_origins = {std::nullopt};
        m_currentIndex = 0;
        setContext(origin.value_or(ListeningContext{}));
        emit queueEdited();
        afterEdit(true, true);
        return;
    }
    // Checked before the insert: a song that does not belong turns the queue into a plain list
    // first.
    if (!belongsToQueue(song, origin))
        becomePlainList();
    // In a plain list an entry from elsewhere keeps where it came from.
    const bool keepsOrigin = !m_currentAlbum && !m_currentArtist && origin && *origin != queueContext();
    at = std::clamp(at, 0, length());
    emit queueAboutToBeEdited(QueueEdit::Insert, at, at, at);
    m_songs->insert(m_songs->begin() + at, std::move(song));
    m_origins.insert(m_origins.begin() + at, keepsOrigin ? origin : std::nullopt);
    // An insert at or before the current row pushes the index down: with current 2, an insert at 2
    // makes it 3, so the same song stays current. playNext inserts at current + 1 and leaves the
    // index alone.
    const bool indexMoves = at <= m_currentIndex;
    if (indexMoves)
        ++m_currentIndex;
    emit queueEdited();
    afterEdit(false, indexMoves);
}

void SongModel::playNext(Song song, std::optional<ListeningContext> origin)
{
    // An out-of-range index counts as row 0, as in currentSong, so the song goes in at row 1.
    const int current = m_currentIndex >= 0 && m_currentIndex < length() ? m_currentIndex : 0;
    insertSong(std::move(song), std::move(origin), current + 1);
}

void SongModel::append(Song song, std::optional<ListeningContext> origin)
{
    insertSong(std::move(song), std::move(origin), length());
}

void SongModel::playNextFrom(CatalogListModel *list, int row, const QVariant &album, const QVariant &category,
                             const QVariant &artist)
{
    if (auto song = songOfRow(list, row))
        playNext(std::move(*song), contextOf(album, category, artist));
}

void SongModel::appendFrom(CatalogListModel *list, int row, const QVariant &album, const QVariant &category,
                           const QVariant &artist)
{
    if (auto song = songOfRow(list, row))
        append(std::move(*song), contextOf(album, category, artist));
}

void SongModel::playNextFromQueue(int row)
{
    // The current row cannot be moved after itself. With current 4, row 1 moves to 4, and
    // afterwards the current item sits at 3 with the moved one right after it; row 6 moves to 5.
    if (row < 0 || row >= length() || row == m_currentIndex)
        return;
    // Taken out first, the rows after it move up by one.
    move(row, row < m_currentIndex ? m_currentIndex : m_currentIndex + 1);
}

void SongModel::move(int from, int to)
{
    const int n = length();
    // Both ends must be existing rows; equal rows do nothing and send no signals.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    emit queueAboutToBeEdited(QueueEdit::Move, from, from, to);
    // Both lists are rotated the same way, so each origin stays with its song. In [A, B, C, D],
    // moving 1 to 3 gives [A, C, D, B], and moving 3 to 1 gives [A, D, B, C].
    auto rotate = [from, to](auto &list) {
        if (from < to)
            std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
        else
            std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    };
    rotate(*m_songs);
    rotate(m_origins);
    const int before = m_currentIndex;
    // The current item is followed: it moves with its own row, or shifts by one when a row passes
    // over it. With current 2, a move from 0 to 3 makes it 1.
    if (m_currentIndex == from)
        m_currentIndex = to;
    else if (from < m_currentIndex && to >= m_currentIndex)
        --m_currentIndex;
    else if (from > m_currentIndex && to <= m_currentIndex)
        ++m_currentIndex;
    emit queueEdited();
    afterEdit(false, before != m_currentIndex);
}

void SongModel::remove(int row)
{
    const int n = length();
    if (row < 0 || row >= n)
        return;
    // Removing the only row empties the queue instead, which also stops playback.
    if (n == 1) {
        emptyQueue();
        return;
    }
    const bool wasCurrent = row == m_currentIndex;
    const bool wasPlaying = m_isPlaying;
    emit queueAboutToBeEdited(QueueEdit::Remove, row, row, row);
    m_songs->erase(m_songs->begin() + row);
    m_origins.erase(m_origins.begin() + row);
    const int before = m_currentIndex;
    // A removed row before the current one shifts the index up. A removed current row leaves its
    // index naming the following item, or wraps to 0 if it was the last row: with 4 rows and
    // current 3 removed, the index becomes 0.
    if (row < m_currentIndex)
        --m_currentIndex;
    else if (wasCurrent && m_currentIndex >= n - 1)
        m_currentIndex = 0; // the last row was current: the next is the first
    emit queueEdited();
    afterEdit(wasCurrent, before != m_currentIndex);
    // Removing another row leaves the player alone. When the current row went, the new current
    // item is played if the old one was playing; otherwise it is cued, but only if an address had
    // been loaded.
    if (!wasCurrent)
        return;
    // The next item takes the removed one's place: played on when it was
    // playing, otherwise loaded paused where it was left.
    if (wasPlaying)
        playLogged(this, *currentSong());
    else if (m_url)
        cue();
}

void SongModel::clearPlayed()
{
    // Nothing to clear when the current row is the first or the index is out of range.
    if (m_currentIndex <= 0 || m_currentIndex >= length())
        return;
    const int last = m_currentIndex - 1;
    // With current 3, rows 0 to 2 are removed in one announced edit and the current song becomes
    // row 0.
    emit queueAboutToBeEdited(QueueEdit::Remove, 0, last, 0);
    m_songs->erase(m_songs->begin(), m_songs->begin() + last + 1);
    m_origins.erase(m_origins.begin(), m_origins.begin() + last + 1);
    m_currentIndex = 0;
    emit queueEdited();
    afterEdit(false, true);
}

void SongModel::emptyQueue()
{
    // Reached from remove with one row left, so the announcement names row 0. The list becomes
    // empty rather than absent.
    emit queueAboutToBeEdited(QueueEdit::Remove, 0, length() - 1, 0);
    m_songs = std::vector<Song>{};
    m_origins.clear();
    m_currentIndex = 0;
    emit queueEdited();
    // Nothing is left to play: playback stops and the player holds nothing of the queue.
    cancelRecovery();
    m_stopAfterCurrent = false;
    emit itemLeaving();
    m_loaded.reset();
    // Pauses when either the flag or the player says playing, so a flag that lags the player still
    // stops it.
    if (m_isPlaying || m_audioPlayer->state() == AudioPlayer::State::Playing)
        pauseLogged(this);
    // Without m_url, the next play cannot take the resume path for the old address, and
    // beginRecovery has nothing to reconnect.
    if (m_url) {
        m_url.reset();
        emit urlChanged();
    }
    afterEdit(true, true);
}

void SongModel::afterEdit(bool songChanged, bool indexChanged)
{
    // The order is fixed: the list, then the index, then the song, then the catch-all changed
    // through notify.
    emit songsChanged();
    if (indexChanged)
        emit currentIndexChanged();
    if (songChanged)
        emit currentSongChanged();
    notify();
}

} // namespace orvel
