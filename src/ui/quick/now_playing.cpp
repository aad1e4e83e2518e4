/*
 * Derives what a view shows of a SongModel's current song: the record picture, the transition tag,
 * the title and source lines, and whether the text and share actions are offered. setModel
 * forwards the model's changed signal as this object's own changed, which every display property
 * notifies on, so each getter simply recomputes from the model's state when it is read. The static
 * ...For and ...ShareRequest functions hold the rules and take the CDN bases as a parameter, so
 * they work without an instance; the instance methods call them with the global bases. The actions
 * do nothing when there is no model, no current song or no sheet.
 */
#include "now_playing.h"

#include "sharing/share_sheet.h"
#include "playback/song_model.h"
#include "platform/console.h"
#include "utils/song_html.h"

namespace orvel {

namespace {

// Joins the scheme, the bases' img host, one slash and the name, so a name that begins with a
// slash would give a doubled one.
QString imageAddress(const CdnBases &bases, const QString &name)
{
    return QStringLiteral("https://") + bases.img + QLatin1Char('/') + name;
}

// A present but empty string counts as absent, so sourceLine falls back to the album name for an
// empty artist name.
bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

NowPlaying::NowPlaying(QObject *parent) : QObject(parent) {}

void NowPlaying::setModel(SongModel *model)
{
    // Setting the same model again returns early and emits nothing.
    if (m_model == model)
        return;
    // The old connection is dropped first so a previous model's changes no longer reach this
    // object; both signals then fire because every derived property depends on the model.
    disconnect(m_connection);
    m_model = model;
    if (model)
        m_connection = connect(model, &SongModel::changed, this, &NowPlaying::changed);
    emit modelChanged();
    emit changed();
}

bool NowPlaying::hasSong() const
{
    // m_model is a QPointer, so a deleted model reads as null here and in every getter, which then
    // returns its empty value.
    return m_model && m_model->hasCurrentSong();
}

QString NowPlaying::itemPictureFor(const Song &song, const ListeningContext &origin, const CdnBases &bases)
{
    // An origin with both an artist and an album category takes the artist branch, so the category
    // picture is not used for it.
    if (origin.artist)
        return song.avatar_sq ? *song.avatar_sq : imageAddress(bases, origin.artist->shortName + QStringLiteral(".png"));
    if (origin.albumCategory)
        return origin.albumCategory->imageUrl(bases);
    if (song.avatar_sq)
        return *song.avatar_sq;
    return imageAddress(bases, QStringLiteral("orvl.png"));
}

QString NowPlaying::recordPictureFor(const SongModel &model, const CdnBases &bases)
{
    const auto song = model.currentSong();
    if (const auto &artist = model.currentArtist()) {
        if (song && song->avatar_sq)
            return *song->avatar_sq;
        return imageAddress(bases, artist->shortName + QStringLiteral(".png"));
    }
    // An album queue uses its category even when the current song has its own avatar; with no
    // current song there is no item to take a picture from, so an empty queue also lands here.
    if (model.currentAlbum() || !song) {
        if (const auto &category = model.currentAlbumCategory())
            return category->imageUrl(bases);
        return imageAddress(bases, QStringLiteral("orvl.png"));
    }
    // A plain list: the current item's own picture, by where it came from.
    const int row = model.currentIndex() >= 0 && model.currentIndex() < model.length() ? model.currentIndex() : 0;
    return itemPictureFor(*song, model.originAt(row), bases);
}

QString NowPlaying::transitionTagFor(const SongModel &model)
{
    // The artist wins when both are set; "none" is the tag when there is neither, and
    // transitionTag also gives it when there is no model.
    if (model.currentArtist())
        return model.currentArtist()->name;
    if (model.currentAlbum())
        return model.currentAlbum()->name;
    return QStringLiteral("none");
}

QString NowPlaying::recordPicture() const
{
    return m_model ? recordPictureFor(*m_model) : QString();
}

QString NowPlaying::transitionTag() const
{
    return m_model ? transitionTagFor(*m_model) : QStringLiteral("none");
}

QString NowPlaying::titleLine() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!song)
        return {};
    // Only an absent title falls back to the album title; a present but empty title is returned as
    // it is.
    return song->title ? *song->title : song->albumtitle.value_or(QString());
}

QString NowPlaying::sourceLine() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!song)
        return {};
    // With artist "A" and time "3:20" the line is "A-3:20"; with no time it ends in the dash.
    if (nonEmpty(song->artistName))
        return *song->artistName + QLatin1Char('-') + song->time.value_or(QString());
    return song->albumName.value_or(QString());
}

bool NowPlaying::hasHtml() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    return song && hasSongHtml(*song);
}

bool NowPlaying::hasTextContent() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    return song && song->textContent.has_value();
}

bool NowPlaying::albumShare() const
{
    // Both share flags need a current song plus the album or the artist the queue was set from,
    // which the share actions also require.
    return hasSong() && m_model->currentAlbum().has_value();
}

bool NowPlaying::artistShare() const
{
    return hasSong() && m_model->currentArtist().has_value();
}

void NowPlaying::openHtml() const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!song || getHtmlUrl(*song).isEmpty())
        return;
    // The lambda's by-value parameter gives the coroutine its own copy of the song, and nothing
    // here waits for the task; any exception from navigateHtmlView or its await is caught inside
    // and written to the console, so it never reaches the caller.
    [](Song target) -> QCoro::Task<> {
        try {
            auto task = navigateHtmlView(std::move(target));
            co_await std::move(task);
        } catch (...) {
            console(describeError(std::current_exception()));
        }
    }(*song);
}

ShareRequest NowPlaying::albumShareRequest(const Song &song, const std::optional<AlbumCategory> &category,
                                           const CdnBases &bases)
{
    ShareRequest r;
    // The title falls back to the album title as in titleLine.
    r.title = song.title ? *song.title : song.albumtitle.value_or(QString());
    r.description = song.albumtitle.value_or(QString());
    r.audioUrl = song.path;
    // Without a category the default picture is shared.
    r.imageUrl = category ? category->imageUrl(bases) : imageAddress(bases, QStringLiteral("orvl.png"));
    r.song = song;
    return r;
}

ShareRequest NowPlaying::artistShareRequest(const Song &song, const Artist &artist, const CdnBases &bases)
{
    ShareRequest r;
    const QString time = song.time.value_or(QString());
    // The title falls back from the song title to the artist name to a dash and the time: no
    // title, no artist and time "3:20" give "-3:20".
    if (song.title)
        r.title = *song.title;
    else if (song.artistName)
        r.title = *song.artistName;
    else
        r.title = QLatin1Char('-') + time;
    // The description is empty without an artist name.
    r.description = song.artistName ? *song.artistName + QLatin1Char('-') + time : QString();
    r.audioUrl = song.path;
    // The picture follows the same rule as an artist queue in recordPictureFor.
    r.imageUrl = song.avatar_sq ? *song.avatar_sq : imageAddress(bases, artist.shortName + QStringLiteral(".png"));
    r.song = song;
    return r;
}

void NowPlaying::shareByAlbum(ShareSheet *sheet) const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    // The album's category may be absent; albumShareRequest then uses the default picture.
    if (!sheet || !song || !m_model->currentAlbum())
        return;
    sheet->share(albumShareRequest(*song, m_model->currentAlbumCategory()));
}

void NowPlaying::shareByArtist(ShareSheet *sheet) const
{
    const auto song = m_model ? m_model->currentSong() : std::nullopt;
    if (!sheet || !song || !m_model->currentArtist())
        return;
    // The artist is taken from the queue, not from the song, for the fallback picture.
    sheet->share(artistShareRequest(*song, *m_model->currentArtist()));
}

} // namespace orvel
