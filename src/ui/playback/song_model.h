#pragma once

#include "playback/queued_item.h"
#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/song.h"
#include "quick/catalog_list_model.h"

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace orvel {

class AbpMarkBloc;
class AudioPlayer;


// The one playback queue and player state of the application. Every setter
// stores its value, then signals that kind of change, then tells listeners
// once (`changed`), so a position tick redraws only what shows the position.
class SongModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int length READ length NOTIFY songsChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool playNow READ playNow WRITE setPlayNow NOTIFY playNowChanged)
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(QVariantMap currentSong READ currentSongMap NOTIFY currentSongChanged)
    Q_PROPERTY(bool hasCurrentSong READ hasCurrentSong NOTIFY currentSongChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    // The album, album category or artist the queue came from (records; null when none).
    Q_PROPERTY(QVariant currentAlbum READ currentAlbumValue NOTIFY currentAlbumChanged)
    Q_PROPERTY(QVariant currentAlbumCategory READ currentAlbumCategoryValue NOTIFY currentAlbumCategoryChanged)
    Q_PROPERTY(QVariant currentArtist READ currentArtistValue NOTIFY currentArtistChanged)
    // The current song is the live channel: it cannot be sought.
    Q_PROPERTY(bool isLive READ isLive NOTIFY currentSongChanged)
    // The stream broke or stalls, and the queue is getting it back.
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)
public:
    // After a broken stream: tries again after 1, 2, 4 … 30 s, for up to 10 minutes.
    static constexpr qint64 kFirstRetryMs = 1000;
    static constexpr qint64 kLongestRetryMs = 30000;
    static constexpr qint64 kRecoveryLimitMs = 10 * 60 * 1000;
    // A stall this long is shown as a lost connection.
    static constexpr int kStallShownMs = 3000;

    // How the queue changes in place (see queueAboutToBeEdited).
    enum class QueueEdit { Insert, Remove, Move };
    Q_ENUM(QueueEdit)

    // The app root's one queue, for QML (C++ keeps ownership).
    static SongModel *create(QQmlEngine *, QJSEngine *);

    using Duration = std::chrono::milliseconds;

    // The model owns its player for its whole life.
    explicit SongModel(std::unique_ptr<AudioPlayer> player, QObject *parent = nullptr);
    ~SongModel() override;

    // A new queue. `origins` (one per song, or none) says where a song came
    // from when that is not the queue's own context (an entry of a plain list).
    void setSongs(std::vector<Song> songs, std::vector<std::optional<ListeningContext>> origins = {});
    void setCurrentIndex(int index);
    void setCurrentAlbum(Album album);
    void setCurrentArtist(Artist artist);
    // No category clears the one the queue had.
    void setCurrentAlbumCategory(std::optional<AlbumCategory> category);
    void setPlayNow(bool playNow);
    void setPlaying(bool playing);
    void setUrl(QString url);
    void setDuration(Duration duration);
    void setPosition(Duration position);
    void setAbpMarkBloc(std::shared_ptr<AbpMarkBloc> bloc) { m_abpMarkBloc = std::move(bloc); }
    // Where a song is played from: the complete local copy this names, else
    // its address. Asked just before the player gets it; the queue, its
    // records and shares keep the network address.
    using LocalCopy = std::function<std::optional<QString>(const Song &)>;
    void setLocalCopy(LocalCopy localCopy) { m_localCopy = std::move(localCopy); }

    [[nodiscard]] const std::optional<std::vector<Song>> &songs() const { return m_songs; }
    // Per entry: where it came from when that differs from the queue's context.
    [[nodiscard]] const std::vector<std::optional<ListeningContext>> &origins() const { return m_origins; }
    // The queue's own context: its album with the category, or its presenter.
    [[nodiscard]] ListeningContext queueContext() const;
    // Where the entry at `row` came from: its own origin, else the queue's context.
    [[nodiscard]] ListeningContext originAt(int row) const;
    // The entry at `row` with its listening key; none outside the queue.
    [[nodiscard]] std::optional<QueuedItem> itemAt(int row) const;
    // The item the player holds (played, or loaded paused); none before any.
    [[nodiscard]] const std::optional<QueuedItem> &loadedItem() const { return m_loaded; }
    // Where an item's record stands, for where it begins; the listening
    // tracker installs it (without one every item begins at 0:00).
    void setRecordLookup(std::function<std::optional<ListeningState>(const ListeningKey &)> lookup)
    {
        m_recordLookup = std::move(lookup);
    }
    [[nodiscard]] std::optional<ListeningState> recordAt(int row) const;
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    [[nodiscard]] int length() const { return m_songs ? int(m_songs->size()) : 0; }
    // The current song; an index beyond a shorter list yields the first song.
    [[nodiscard]] std::optional<Song> currentSong() const;
    [[nodiscard]] const std::optional<QString> &urlValue() const { return m_url; }
    [[nodiscard]] QString url() const { return m_url.value_or(QString()); }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] bool playNow() const { return m_playNow; }
    [[nodiscard]] const std::optional<Album> &currentAlbum() const { return m_currentAlbum; }
    [[nodiscard]] const std::optional<Artist> &currentArtist() const { return m_currentArtist; }
    [[nodiscard]] const std::optional<AlbumCategory> &currentAlbumCategory() const { return m_currentAlbumCategory; }
    [[nodiscard]] const std::optional<Duration> &duration() const { return m_duration; }
    [[nodiscard]] const std::optional<Duration> &position() const { return m_position; }
    [[nodiscard]] qint64 durationMs() const { return m_duration ? m_duration->count() : -1; }
    [[nodiscard]] qint64 positionMs() const { return m_position ? m_position->count() : -1; }
    [[nodiscard]] AudioPlayer &audioPlayer() const { return *m_audioPlayer; }
    [[nodiscard]] const std::shared_ptr<AbpMarkBloc> &abpMarkBloc() const { return m_abpMarkBloc; }

    // Forward with wrap-around; notifies; nothing without a list.
    std::optional<Song> nextSong();
    // Back with wrap-around; notifies; nothing without a list.
    std::optional<Song> prevSong();

    // Subscribes to the player; called once, right after construction.
    void initAudioPlayer();
    // Plays one song; throws when the player refuses it (nothing is sent then).
    // A newly loaded item begins where its record left it (0:00 when played).
    QCoro::Task<> play(Song song);
    // Loads the current song paused at `positionMs` (its record's resume
    // position when none), so play goes on from there; the live channel is
    // never loaded ahead. A failure is written to the console.
    QCoro::Task<> cue(std::optional<qint64> positionMs = std::nullopt);
    // The listener's seek: announced (sought), then done by the player.
    QCoro::Task<> seek(Duration position);
    // A seek of the player has not finished yet (positions until then are stale).
    [[nodiscard]] bool seeking() const { return m_seeksPending > 0; }
    // Plays the next song of the queue without waiting for it.
    Q_INVOKABLE void next();
    // Pauses whatever plays, without waiting (the sleep timer's end).
    Q_INVOKABLE void pausePlayback();
    // When set, the current song's end stops playback (once) instead of
    // playing on: the next item is loaded paused; stoppedAfterCurrent follows.
    void setStopAfterCurrent(bool stop) { m_stopAfterCurrent = stop; }
    [[nodiscard]] bool stopsAfterCurrent() const { return m_stopAfterCurrent; }
    // Desktop controls (media keys, keyboard) act on the queue and player
    // the screens use; none of them waits.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void resumePlayback();
    Q_INVOKABLE void previous();
    // Ignored on the live channel; clamped to the song.
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void seekBy(qint64 deltaMs);
    // The player's last reported position, whether or not any controls are open.
    [[nodiscard]] qint64 playerPositionMs() const { return m_playerPositionMs; }
    [[nodiscard]] bool isLive() const;
    [[nodiscard]] bool reconnecting() const { return m_reconnecting; }

    [[nodiscard]] QVariantMap currentSongMap() const;
    [[nodiscard]] bool hasCurrentSong() const { return currentSong().has_value(); }
    [[nodiscard]] QVariant currentAlbumValue() const;
    [[nodiscard]] QVariant currentAlbumCategoryValue() const;
    [[nodiscard]] QVariant currentArtistValue() const;

    // A tap on a song row: the queue becomes the list's songs, at `row`. The
    // screen then sets where the queue came from and opens the play page.
    Q_INVOKABLE void playFrom(orvel::CatalogListModel *list, int row);
    // Where the queue came from, as records a list or a page hands over. An
    // album without a category (from search or an "/album" link) clears the
    // category an earlier queue left, so its picture falls back to the default.
    Q_INVOKABLE void setAlbumContext(const QVariant &album, const QVariant &category);
    Q_INVOKABLE void setArtistContext(const QVariant &artist);
    // Exactly this context: a presenter, an album with its category (or
    // none), or nothing at all (a plain list).
    void setContext(const ListeningContext &context);

    // The queue the listener edits; each edit keeps the current item current,
    // is announced (queueAboutToBeEdited, queueEdited) and is followed by the
    // remembered queue.
    //
    // A song joins after the current item (playNext) or at the end (append).
    // `origin` is where it was listed. The queue keeps its context when the
    // song belongs to it; a song of another album or presenter makes the
    // queue a plain list: the context goes, and every entry keeps its own.
    void playNext(Song song, std::optional<ListeningContext> origin);
    void append(Song song, std::optional<ListeningContext> origin);
    // The same for a row of a list; album, category and artist are the records
    // of the page the list shows (null when none).
    Q_INVOKABLE void playNextFrom(orvel::CatalogListModel *list, int row, const QVariant &album = {},
                                  const QVariant &category = {}, const QVariant &artist = {});
    Q_INVOKABLE void appendFrom(orvel::CatalogListModel *list, int row, const QVariant &album = {},
                                const QVariant &category = {}, const QVariant &artist = {});
    // A queue row to play after the current item.
    Q_INVOKABLE void playNextFromQueue(int row);
    // Moves the row at `from` so that it ends at `to`.
    Q_INVOKABLE void move(int from, int to);
    // Removes a row. Removing the current row moves on to the next item,
    // playing it only if the removed one was playing; removing the last item
    // empties the queue and stops playback.
    Q_INVOKABLE void remove(int row);
    // "清除已播放": every row before the current one.
    Q_INVOKABLE void clearPlayed();

signals:
    void songsChanged();
    void currentIndexChanged();
    void currentSongChanged();
    void playingChanged();
    void playNowChanged();
    void urlChanged();
    void durationChanged();
    void positionChanged();
    void currentAlbumChanged();
    void currentAlbumCategoryChanged();
    void currentArtistChanged();
    void stoppedAfterCurrent();
    void reconnectingChanged();
    // The whole queue was replaced (setSongs).
    void songsReplaced();
    // An edit in place, before the queue changes: Insert and Remove name rows
    // first..last, Move one row `first` that ends at `destination`.
    void queueAboutToBeEdited(orvel::SongModel::QueueEdit edit, int first, int last, int destination);
    void queueEdited();
    // The item the player holds is about to be replaced (or dropped).
    void itemLeaving();
    // A new item is loaded (playing, or paused by cue) and begins at `startMs`.
    void itemLoaded(qint64 startMs);
    // The loaded item played to its end (before the queue moves on).
    void itemEnded();
    // The listener moved the position.
    void sought(qint64 positionMs);
    // Any change at all: the listeners' redraw (the controls' play-now rule hangs on it).
    void changed();

private:
    void notify() { emit changed(); }
    void songEnded();
    void beginRecovery(qint64 positionMs);
    void cancelRecovery();
    QCoro::Task<> retryStream();
    void updateReconnecting();
    [[nodiscard]] QueuedItem itemFor(const Song &song) const;
    [[nodiscard]] qint64 beginningOf(const QueuedItem &item) const;
    void announceLoaded(QueuedItem item, const QString &address, qint64 startMs);
    QCoro::Task<> seekPlayer(qint64 ms);
    void insertSong(Song song, std::optional<ListeningContext> origin, int at);
    [[nodiscard]] bool belongsToQueue(const Song &song, const std::optional<ListeningContext> &origin) const;
    void becomePlainList();
    void emptyQueue();
    void afterEdit(bool songChanged, bool indexChanged);

    std::optional<std::vector<Song>> m_songs;
    std::vector<std::optional<ListeningContext>> m_origins;
    std::optional<QueuedItem> m_loaded;
    std::function<std::optional<ListeningState>(const ListeningKey &)> m_recordLookup;
    int m_seeksPending = 0;
    int m_currentIndex = 0;
    std::optional<QString> m_url;
    bool m_isPlaying = false;
    bool m_playNow = false;
    bool m_stopAfterCurrent = false;
    qint64 m_playerPositionMs = 0;
    // Recovery of a broken stream.
    struct Recovery {
        bool active = false;
        QString url;
        qint64 positionMs = -1; // -1: from the live edge
        int attempt = 0;
        quint64 generation = 0;
        qint64 recoveredAtMs = -1; // where the last recovery went on, until it plays past it
    } m_recovery;
    QTimer *m_recoveryTimer = nullptr;
    QElapsedTimer m_recoveryClock;
    QTimer *m_stallTimer = nullptr;
    bool m_stalled = false;
    bool m_reconnecting = false;
    std::optional<Album> m_currentAlbum;
    std::optional<Artist> m_currentArtist;
    std::optional<AlbumCategory> m_currentAlbumCategory;
    std::optional<Duration> m_position;
    std::optional<Duration> m_duration;
    std::unique_ptr<AudioPlayer> m_audioPlayer;
    std::shared_ptr<AbpMarkBloc> m_abpMarkBloc;
    LocalCopy m_localCopy;
    bool m_initialised = false;
};

// Plays a song and writes a failure to the console instead of throwing.
QCoro::Task<> playLogged(SongModel *model, Song song);

} // namespace orvel
