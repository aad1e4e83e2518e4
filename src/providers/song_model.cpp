/*
 * Holds the play queue and the state shown around it: the song list, current index, album, artist,
 * category, url, duration, position and playing flag. It drives an AudioPlayer it owns. Each
 * setter stores its value, emits its change signal and calls notify. initAudioPlayer must run once
 * to link the player's duration, completion, state and error signals back to the model. QML
 * reaches the model through create, which returns the application's instance.
 */
#include "song_model.h"

#include "blocs/abp_mark_bloc.h"
#include "models/record_fields.h"
#include "ui/catalog_list_model.h"
#include "app/my_app.h"
#include "player/audio_player.h"
#include "platform/console.h"

#include <QJSEngine>
#include <QPointer>

namespace orvel {

SongModel::SongModel(std::unique_ptr<AudioPlayer> player, QObject *parent)
    : QObject(parent), m_audioPlayer(std::move(player))
{
}

SongModel::~SongModel() = default;

void SongModel::setSongs(std::vector<Song> songs)
{
    // currentSongChanged fires even though the index stays, because the song at that index may now
    // differ.
    m_songs = std::move(songs);
    emit songsChanged();
    emit currentSongChanged();
    notify();
}

void SongModel::setCurrentIndex(int index)
{
    // Signals fire only on a real change, but notify runs every time.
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
    // An album and an artist are never current together. Setting one clears the other, and the
    // other's signal fires only if it had a value.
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

void SongModel::setCurrentAlbumCategory(AlbumCategory category)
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
    // An index outside the list falls back to the first song rather than to none.
    if (m_currentIndex < 0 || m_currentIndex >= int(m_songs->size()))
        return m_songs->front();
    return (*m_songs)[size_t(m_currentIndex)];
}

std::optional<Song> SongModel::nextSong()
{
    // Advances and wraps. With 3 songs, index 2 goes to 3 and then to 0. An index of 5, left from
    // a longer list, stays above n and is reset to 0. An empty list gives 0 and no song.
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
    // Steps back within the list. From index 0, a negative index or any index past the end, it
    // goes to the last song: with 3 songs, 0 becomes 2. An empty list gives 0.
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
    // Without this guard, repeated calls would connect the handlers twice, and one completion
    // would then skip two songs.
    if (m_initialised)
        return;
    m_initialised = true;
    connect(m_audioPlayer.get(), &AudioPlayer::durationChanged, this,
            [this](qint64 ms) { setDuration(Duration(ms)); });
    // On completion the model advances and plays the next song by itself.
    connect(m_audioPlayer.get(), &AudioPlayer::completed, this, [this] { next(); });
    // The playing flag follows the player, so no screen shows playing while nothing plays.
    connect(m_audioPlayer.get(), &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
        // States other than Playing and Paused leave the flag unchanged.
        if (state == AudioPlayer::State::Playing && !m_isPlaying)
            setPlaying(true);
        else if (state == AudioPlayer::State::Paused && m_isPlaying)
            setPlaying(false);
    });
    connect(m_audioPlayer.get(), &AudioPlayer::errorOccurred, this, [this](const QString &message) {
        console(QStringLiteral("audioPlayer error: ") + message);
        setPlaying(false);
    });
}

QCoro::Task<> SongModel::play(Song song)
{
    const QString address = song.path;
    // Only an exact text match with the loaded url counts as the same song.
    if (m_url && *m_url == address) {
        // Already loaded: go on where it is rather than starting over.
        const AudioPlayer::State state = m_audioPlayer->state();
        if (state == AudioPlayer::State::Paused) {
            auto resume = m_audioPlayer->resume();
            co_await std::move(resume);
        } else if (state != AudioPlayer::State::Playing) {
            auto again = m_audioPlayer->play(address);
            co_await std::move(again);
        }
        // A pause pressed while the file opened wins over this play.
        setPlaying(m_audioPlayer->state() == AudioPlayer::State::Playing);
        co_return;
    }
    // If play throws, setUrl is never reached. The old url stays, so a later play of this song
    // starts afresh rather than resuming.
    auto start = m_audioPlayer->play(address);
    co_await std::move(start);
    // The played mark is sent only when a new url is loaded, never on resume.
    if (m_abpMarkBloc)
        m_abpMarkBloc->add(MarkSongPlayed{song});
    setPlaying(m_audioPlayer->state() == AudioPlayer::State::Playing);
    setUrl(address);
}

QCoro::Task<> playLogged(SongModel *model, Song song)
{
    QPointer<SongModel> guard(model);
    // Failures of play end here and are logged, so callers that start it without awaiting never
    // see them.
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
    // Started without being awaited; playLogged logs any failure.
    playLogged(this, *song);
}

bool SongModel::currentIsLive() const
{
    const auto song = currentSong();
    // A song counts as live by its artist id alone.
    return song && song->artistId == kLiveStreamArtistId;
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
    // A missing record gives an invalid QVariant, which QML sees as undefined.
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
    // CppOwnership stops the QML engine from deleting the shared model when it collects objects.
    engine->setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

void SongModel::playFrom(CatalogListModel *list, int row)
{
    if (!list)
        return;
    std::vector<Song> songs = list->songs();
    // An out-of-range row or a missing list leaves the queue untouched.
    if (row < 0 || row >= int(songs.size()))
        return;
    // The songs are set before the index so that the index points into the new list.
    setSongs(std::move(songs));
    setCurrentIndex(row);
}

void SongModel::setAlbumContext(const QVariant &album, const QVariant &category)
{
    // A value of another type, an invalid QVariant included, is ignored and leaves the current
    // context as it is.
    if (album.metaType() == QMetaType::fromType<Album>())
        setCurrentAlbum(album.value<Album>());
    if (category.metaType() == QMetaType::fromType<AlbumCategory>())
        setCurrentAlbumCategory(category.value<AlbumCategory>());
}

void SongModel::setArtistContext(const QVariant &artist)
{
    if (artist.metaType() == QMetaType::fromType<Artist>())
        setCurrentArtist(artist.value<Artist>());
}

} // namespace orvel
