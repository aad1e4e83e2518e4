/*
 * Publishes the queue on the session bus under the MPRIS interfaces. Mpris computes status,
 * metadata and capabilities from the SongModel, and the two adaptors expose these as properties
 * and turn bus calls into SongModel calls. notifyPlayer runs on the queue's signals and after
 * registration. It compares the computed player properties with what was last sent and emits
 * PropertiesChanged only for those that differ. Nothing is sent before registerOnSessionBus
 * succeeds.
 */
#include "mpris.h"

#include "platform/console.h"
#include "player/audio_player.h"
#include "playback/song_model.h"
#include "quick/now_playing.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>

namespace orvel {

namespace {
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
} // namespace

Mpris::Mpris(SongModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // The adaptors are children of this object, so registering it with ExportAdaptors exposes both
    // interfaces on the one path.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!m_model)
        return;
    // Position is not announced (clients poll it); everything else is.
    for (auto signal : {&SongModel::playingChanged, &SongModel::currentSongChanged, &SongModel::songsChanged,
                        &SongModel::durationChanged, &SongModel::currentAlbumChanged,
                        &SongModel::currentArtistChanged, &SongModel::currentAlbumCategoryChanged})
        connect(m_model, signal, this, &Mpris::notifyPlayer);
    // Position is never pushed, so a finished seek is reported through Seeked with the new
    // position.
    connect(&m_model->audioPlayer(), &AudioPlayer::seekCompleted, this,
            [this] { emit seeked(positionUs()); });
}

Mpris::~Mpris()
{
    if (m_registered)
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(kService));
}

bool Mpris::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        console(QStringLiteral("no session bus: media keys are not available"));
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors)
        || !bus.registerService(QString::fromLatin1(kService))) {
        console(QStringLiteral("media controls not registered: ") + bus.lastError().message());
        // Removes the object whichever of the two steps failed, so nothing is left
        // half-registered.
        bus.unregisterObject(QString::fromLatin1(kPath));
        return false;
    }
    m_registered = true;
    // Sends the current state at once, because changes before registration were dropped by the
    // m_registered check.
    notifyPlayer();
    return true;
}

QString Mpris::playbackStatus() const
{
    // An empty url counts as nothing loaded and reads Stopped, even if the queue holds songs.
    if (!m_model || m_model->url().isEmpty())
        return QStringLiteral("Stopped");
    return m_model->isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QDBusObjectPath Mpris::trackId() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!song)
        return QDBusObjectPath(kNoTrack);
    // Ids can repeat across catalogues; the queue index keeps the path unique.
    return QDBusObjectPath(QStringLiteral("/org/orvel/track/%1_%2")
                               .arg(m_model->currentIndex())
                               .arg(song->id < 0 ? 0 : song->id));
}

QVariantMap Mpris::metadata() const
{
    QVariantMap out;
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!song)
        return out;
    // A temporary NowPlaying bound to the model supplies the title line and record picture.
    NowPlaying now;
    now.setModel(m_model);
    out.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    out.insert(QStringLiteral("xesam:title"), now.titleLine());
    QString artist;
    // The song's own artist takes precedence; the model's current artist is the fallback, and the
    // album follows the same pattern.
    if (song->artistName && !song->artistName->isEmpty())
        artist = *song->artistName;
    else if (const auto &a = m_model->currentArtist())
        artist = a->name;
    if (!artist.isEmpty())
        out.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    QString album = song->albumName.value_or(QString());
    if (album.isEmpty() && m_model->currentAlbum())
        album = m_model->currentAlbum()->name;
    if (!album.isEmpty())
        out.insert(QStringLiteral("xesam:album"), album);
    const QString picture = now.recordPicture();
    if (!picture.isEmpty())
        out.insert(QStringLiteral("mpris:artUrl"), picture);
    // The length is in microseconds, so 180000 ms becomes 180000000. Live streams and unknown
    // durations leave it out.
    if (m_model->durationMs() > 0 && !m_model->isLive())
        out.insert(QStringLiteral("mpris:length"), qlonglong(m_model->durationMs() * 1000));
    if (!song->path.isEmpty())
        out.insert(QStringLiteral("xesam:url"), song->path);
    return out;
}

qint64 Mpris::positionUs() const
{
    return m_model ? m_model->playerPositionMs() * 1000 : 0;
}

bool Mpris::canGoNext() const
{
    return m_model && m_model->length() > 0;
}

bool Mpris::canGoPrevious() const
{
    // Previous is allowed exactly when Next is: whenever the queue is non-empty.
    return canGoNext();
}

bool Mpris::canPlay() const
{
    return m_model && m_model->hasCurrentSong();
}

bool Mpris::canSeek() const
{
    return canPlay() && !m_model->isLive();
}

void Mpris::notifyPlayer()
{
    if (!m_registered)
        return;
    const QVariantMap now{
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPlay()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
    QStringList changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed << it.key();
    m_announced = now;
    if (!changed.isEmpty())
        propertiesChanged(kPlayerInterface, changed);
}

void Mpris::propertiesChanged(const QString &interface, const QStringList &names)
{
    QVariantMap values;
    for (const QString &name : names)
        values.insert(name, m_announced.value(name));
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the changed values and an empty list of invalidated names.
    signal << interface << values << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(Mpris *parent) : QDBusAbstractAdaptor(parent), m_mpris(parent) {}

void MprisRootAdaptor::Raise()
{
    emit m_mpris->raiseRequested();
}

void MprisRootAdaptor::Quit()
{
    QGuiApplication::quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(Mpris *parent) : QDBusAbstractAdaptor(parent), m_mpris(parent)
{
    connect(parent, &Mpris::seeked, this, [this](qint64 us) { emit Seeked(us); });
}

void MprisPlayerAdaptor::Next()
{
    if (auto *model = m_mpris->model(); model && m_mpris->canGoNext())
        model->next();
}

void MprisPlayerAdaptor::Previous()
{
    if (auto *model = m_mpris->model(); model && m_mpris->canGoPrevious())
        model->previous();
}

void MprisPlayerAdaptor::Pause()
{
    if (auto *model = m_mpris->model(); model && model->isPlaying())
        model->pausePlayback();
}

void MprisPlayerAdaptor::Stop()
{
    // Stop only pauses, so the track stays loaded and playbackStatus reports Paused, not Stopped.
    Pause();
}

void MprisPlayerAdaptor::Play()
{
    if (auto *model = m_mpris->model(); model && !model->isPlaying())
        model->resumePlayback();
}

void MprisPlayerAdaptor::PlayPause()
{
    if (auto *model = m_mpris->model())
        model->togglePlayPause();
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    if (auto *model = m_mpris->model(); model && m_mpris->canSeek())
        model->seekBy(offsetUs / 1000);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs)
{
    // A stale track id means the listener aimed at a song that has gone.
    auto *model = m_mpris->model();
    if (!model || !m_mpris->canSeek() || trackId != m_mpris->trackId() || positionUs < 0)
        return;
    // A position past a known duration is ignored; when the duration is unknown (0 or less), any
    // non-negative position is passed on.
    if (model->durationMs() > 0 && positionUs / 1000 > model->durationMs())
        return;
    model->seekTo(positionUs / 1000);
}

} // namespace orvel
