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

namespace orvel {

namespace {

const QString kKey = QStringLiteral("RESUME_QUEUE");

template <typename R>
QJsonObject recordJson(const R &record)
{
    return QJsonObject::fromVariantMap(toVariantMap(record));
}

// Loads the address paused and goes to the position; the queue then resumes
// there on play, because the address is already the loaded one.
QCoro::Task<> loadPaused(QPointer<SongModel> model, QString address, qint64 positionMs)
{
    try {
        auto load = model->audioPlayer().setSourceUrl(address);
        co_await std::move(load);
        if (!model)
            co_return;
        model->setUrl(address);
        if (positionMs > 0) {
            auto seek = model->audioPlayer().seek(std::chrono::milliseconds(positionMs));
            co_await std::move(seek);
            if (model)
                model->setPosition(std::chrono::milliseconds(positionMs));
        }
    } catch (...) {
        console(QStringLiteral("stored queue not loaded: ") + describeError(std::current_exception()));
    }
}

} // namespace

QueueMemory::QueueMemory(SongModel *model, QObject *parent) : QObject(parent), m_model(model)
{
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
}

void QueueMemory::save()
{
    if (!m_model)
        return;
    const auto &songs = m_model->songs();
    if (!songs || songs->empty())
        return;
    QJsonArray list;
    for (const Song &song : *songs)
        list.append(recordJson(song));
    QJsonObject root{{"songs", list}, {"index", m_model->currentIndex()}};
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
        if (songs.empty() || index < 0 || index >= int(songs.size()))
            throw std::runtime_error("no current song");
    } catch (...) {
        console(QStringLiteral("stored queue dropped: ") + describeError(std::current_exception()));
        try {
            Preferences::open()->setString(kKey, QString());
        } catch (...) {
        }
        return false;
    }
    m_model->setSongs(std::move(songs));
    m_model->setCurrentIndex(index);
    if (album)
        m_model->setCurrentAlbum(*album);
    if (category)
        m_model->setCurrentAlbumCategory(*category);
    if (artist)
        m_model->setCurrentArtist(*artist);
    // The live channel is rejoined live when played, never loaded ahead.
    if (!m_model->isLive())
        loadPaused(m_model, m_model->currentSong()->path, std::max<qint64>(0, positionMs));
    return true;
}

} // namespace orvel
