/*
 * Stores the queue in the preferences as one compact JSON text and brings it back at start-up.
 * What is stored: the songs, the current index, the origins, the position and the current album,
 * category and artist. `save()` runs every `kSaveIntervalMs` while the model plays, and again on
 * pause. Queue edits go through `saveEdited`, which clears the stored text once the queue is
 * empty. `restore()` rebuilds the model from that text in one step: any bad field discards the
 * whole stored queue, and the model is left untouched.
 */
#include "queue_memory.h"

#include "models/record_fields.h"
#include "platform/console.h"
#include "platform/json_reader.h"
#include "platform/preferences.h"
#include "player/audio_player.h"
#include "playback/song_model.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace orvel {

namespace {

// Preference key for the whole stored queue. An empty string there means nothing to restore.
const QString kKey = QStringLiteral("RESUME_QUEUE");

template <typename R>
QJsonObject recordJson(const R &record)
{
    return QJsonObject::fromVariantMap(toVariantMap(record));
}

} // namespace

QueueMemory::QueueMemory(SongModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // The timer runs only while playing, as started and stopped in the `playingChanged` handler
    // below.
    m_timer.setInterval(kSaveIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QueueMemory::save);
    if (!m_model)
        return;
    connect(m_model, &SongModel::playingChanged, this, [this] {
        if (m_model->isPlaying()) {
            m_timer.start();
        } else {
            m_timer.stop();
            save(); // a pause is a good moment too
        }
    });
    connect(m_model, &SongModel::queueEdited, this, &QueueMemory::saveEdited);
}

void QueueMemory::saveEdited()
{
    // An edit that emptied the queue: nothing is left to come back.
    if (m_model->length() > 0) {
        save();
        return;
    }
    try {
        auto prefs = Preferences::open();
        prefs->setString(kKey, QString());
        prefs->sync();
    } catch (...) {
        console(QStringLiteral("queue not stored: ") + describeError(std::current_exception()));
    }
}

void QueueMemory::save()
{
    if (!m_model)
        return;
    const auto &songs = m_model->songs();
    // An empty queue writes nothing and leaves the previous text in place; clearing the stored
    // queue is left to `saveEdited`.
    if (!songs || songs->empty())
        return;
    QJsonArray list;
    for (const Song &song : *songs)
        list.append(recordJson(song));
    QJsonObject root{{"songs", list}, {"index", m_model->currentIndex()}};
    // Entries of a plain list remember their own album, category or presenter.
    const auto &origins = m_model->origins();
    // Origins are written only when at least one entry has one. Entries without one become JSON
    // null, so positions stay aligned with the songs.
    if (std::any_of(origins.begin(), origins.end(), [](const auto &o) { return o.has_value(); })) {
        QJsonArray from;
        for (const auto &origin : origins)
            from.append(origin ? QJsonDocument::fromJson(QByteArray::fromStdString(origin->toJson().dump())).object()
                               : QJsonValue());
        root.insert("origins", from);
    }
    // The live channel, or a queue with nothing loaded, stores no position, and restore then
    // starts from 0.
    if (!m_model->isLive() && !m_model->url().isEmpty())
        root.insert("positionMs", m_model->playerPositionMs());
    if (const auto &album = m_model->currentAlbum())
        root.insert("album", recordJson(*album));
    if (const auto &category = m_model->currentAlbumCategory())
        root.insert("albumCategory", recordJson(*category));
    if (const auto &artist = m_model->currentArtist())
        root.insert("artist", recordJson(*artist));
    try {
        auto prefs = Preferences::open();
        prefs->setString(kKey, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact)));
        prefs->sync();
    } catch (...) {
        console(QStringLiteral("queue not stored: ") + describeError(std::current_exception()));
    }
}

bool QueueMemory::restore()
{
    if (!m_model)
        return false;
    std::optional<QString> text;
    try {
        // A missing key comes back empty and is treated like an empty string: nothing to restore.
        text = Preferences::open()->getString(kKey);
    } catch (...) {
        console(QStringLiteral("stored queue not read: ") + describeError(std::current_exception()));
        return false;
    }
    if (!text || text->isEmpty())
        return false;
    std::vector<Song> songs;
    int index = 0;
    qint64 positionMs = 0;
    std::optional<Album> album;
    std::optional<AlbumCategory> category;
    std::optional<Artist> artist;
    std::vector<std::optional<ListeningContext>> origins;
    // Any missing required field or bad value throws here. The catch below drops the stored text,
    // so the same text is not tried at every start.
    try {
        const QByteArray bytes = text->toUtf8();
        const auto document = JsonDocument::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        const JsonObject root = document->object();
        for (const JsonObject &item : root.requiredArray("songs").objects()) {
            Song song = Song::fromJson(item);
            // Stored as played: already resolved and encoded. Resolving it again
            // would encode its "%" a second time ("%20" becoming "%2520").
            song.path = item.requiredText("path");
            songs.push_back(std::move(song));
        }
        index = int(root.requiredInt("index"));
        positionMs = root.optionalInt("positionMs").value_or(0);
        if (auto o = root.optionalObject("album"))
            album = Album::fromJson(*o);
        if (auto o = root.optionalObject("albumCategory"))
            category = AlbumCategory::fromJson(*o);
        if (auto o = root.optionalObject("artist"))
            artist = Artist::fromJson(*o);
        // Checked after all fields are read; an index outside 0..size-1, or an empty list, rejects
        // the whole stored queue.
        if (songs.empty() || index < 0 || index >= int(songs.size()))
            throw std::runtime_error("no current song");
        if (const auto from = root.optionalArray("origins")) {
            for (simdjson::dom::element value : from->raw()) {
                simdjson::dom::object object;
                if (value.is_null())
                    origins.emplace_back();
                else if (value.get_object().get(object) == simdjson::SUCCESS)
                    origins.push_back(ListeningContext::fromJson(JsonObject(object, "origins")));
                else
                    throw JsonError("origins: an entry is neither an object nor null");
            }
            // The origins must match the songs one for one, because the model keeps them side by
            // side.
            if (origins.size() != songs.size())
                throw std::runtime_error("origins do not match the songs");
        }
    } catch (...) {
        console(QStringLiteral("stored queue dropped: ") + describeError(std::current_exception()));
        try {
            // A failure to clear the text is ignored; restore reports false either way.
            Preferences::open()->setString(kKey, QString());
        } catch (...) {
        }
        return false;
    }
    // The songs go in before the index, so the index points into the new list.
    m_model->setSongs(std::move(songs), std::move(origins));
    m_model->setCurrentIndex(index);
    if (album)
        m_model->setCurrentAlbum(*album);
    if (category)
        m_model->setCurrentAlbumCategory(*category);
    if (artist)
        m_model->setCurrentArtist(*artist);
    // The later of the two positions: either may have missed the other's last
    // write (the queue is kept by time, the record by position); a played item
    // begins again. The live channel is rejoined live when played, never
    // loaded ahead (cue loads nothing for it).
    qint64 at = std::max<qint64>(0, positionMs);
    // For a stored position of 50 000 ms and an unplayed record at 62 000 ms, playback starts at
    // 62 000 ms. A record marked played starts at 0 whatever was stored.
    if (const auto record = m_model->recordAt(index))
        at = record->played ? 0 : std::max(at, record->positionMs);
    m_model->cue(at);
    return true;
}

} // namespace orvel
