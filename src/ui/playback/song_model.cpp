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

void SongModel::setSongs(std::vector<Song> songs)
{
    m_songs = std::move(songs);
    emit songsChanged();
    emit currentSongChanged();
    notify();
}

void SongModel::setCurrentIndex(int index)
{
    if (m_currentIndex != index) {
        m_currentIndex = index;
        emit currentIndexChanged();
        emit currentSongChanged();
    }
    notify();
}

void SongModel::setCurrentAlbum(Album album)
{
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
        if (!m_url)
            return;
        // Broken again right where the last recovery went on: the file really
        // ends there (its length was misreported), so it counts as the end.
        if (m_recovery.recoveredAtMs >= 0 && positionMs < m_recovery.recoveredAtMs + 1000) {
            m_recovery.recoveredAtMs = -1;
            songEnded();
            return;
        }
        beginRecovery(isLive() ? -1 : positionMs);
    });
    connect(m_audioPlayer.get(), &AudioPlayer::stalledChanged, this, [this](bool stalled) {
        m_stalled = stalled;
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
        const bool wasPlaying = m_isPlaying;
        setPlaying(false);
        // A stream that fails while it plays is got back, from where it was.
        if (wasPlaying && m_url)
            beginRecovery(isLive() ? -1 : m_playerPositionMs);
    });
}

QCoro::Task<> SongModel::play(Song song)
{
    QPointer<SongModel> guard(this);
    cancelRecovery();
    const QString address = song.path;
    if (m_url && *m_url == address) {
        // Already loaded: go on where it is rather than starting over; the
        // live channel rejoins at its live edge instead.
        const AudioPlayer::State state = m_audioPlayer->state();
        if (state == AudioPlayer::State::Paused && isLive()) {
            auto rejoin = m_audioPlayer->play(address);
            co_await std::move(rejoin);
        } else if (state == AudioPlayer::State::Paused) {
            auto resume = m_audioPlayer->resume();
            co_await std::move(resume);
        } else if (state != AudioPlayer::State::Playing) {
            auto again = m_audioPlayer->play(address);
            co_await std::move(again);
        }
        // A pause pressed while the file opened wins over this play.
        if (guard)
            guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
        co_return;
    }
    auto start = m_audioPlayer->play(address);
    co_await std::move(start);
    if (!guard)
        co_return;
    if (guard->m_abpMarkBloc)
        guard->m_abpMarkBloc->add(MarkSongPlayed{song});
    guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
    guard->setUrl(address);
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
    cancelRecovery();
    pauseLogged(this);
}

void SongModel::songEnded()
{
    if (std::exchange(m_stopAfterCurrent, false)) {
        setPlaying(false);
        emit stoppedAfterCurrent();
        return;
    }
    next();
}

void SongModel::beginRecovery(qint64 positionMs)
{
    if (!m_url)
        return;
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
    ++m_recovery.generation;
    const qint64 delay = std::min(kLongestRetryMs, kFirstRetryMs << std::min(m_recovery.attempt, 10));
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
    ++m_recovery.generation;
    m_recoveryTimer->stop();
    updateReconnecting();
}

QCoro::Task<> SongModel::retryStream()
{
    QPointer<SongModel> guard(this);
    const quint64 generation = m_recovery.generation;
    const QString url = m_recovery.url;
    const qint64 position = m_recovery.positionMs;
    ++m_recovery.attempt;
    QString failure;
    try {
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
    if (!failure.isEmpty()) {
        console(QStringLiteral("reconnect failed: ") + failure);
        guard->beginRecovery(position);
        co_return;
    }
    console(QStringLiteral("reconnected at %1 ms").arg(position));
    guard->m_recovery.active = false;
    guard->m_recovery.recoveredAtMs = position;
    guard->m_recoveryTimer->stop();
    guard->setPlaying(guard->m_audioPlayer->state() == AudioPlayer::State::Playing);
    guard->updateReconnecting();
}

void SongModel::updateReconnecting()
{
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
    // The live channel's one item (artist 1000), or its address in any list.
    const auto song = currentSong();
    return song
        && (song->artistId == kLiveStreamArtistId
            || (!song->path.isEmpty() && song->path == HostConfig::current().liveStreamAddress));
}

namespace {

QCoro::Task<> seekLogged(SongModel *model, qint64 ms)
{
    try {
        auto task = model->audioPlayer().seek(std::chrono::milliseconds(ms));
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("seek failed: ") + describeError(std::current_exception()));
    }
}

} // namespace

void SongModel::seekTo(qint64 ms)
{
    if (isLive() || !m_url)
        return;
    ms = std::max<qint64>(0, ms);
    if (m_duration && m_duration->count() > 0)
        ms = std::min<qint64>(ms, m_duration->count());
    m_playerPositionMs = ms;
    setPosition(Duration(ms));
    seekLogged(this, ms);
}

void SongModel::seekBy(qint64 deltaMs)
{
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
    engine->setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

void SongModel::playFrom(CatalogListModel *list, int row)
{
    if (!list)
        return;
    std::vector<Song> songs = list->songs();
    if (row < 0 || row >= int(songs.size()))
        return;
    setSongs(std::move(songs));
    setCurrentIndex(row);
}

void SongModel::setAlbumContext(const QVariant &album, const QVariant &category)
{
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

} // namespace orvel
