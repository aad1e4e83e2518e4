/*
 * Loads song lists and hands Bible chapters to playback, choosing the path by the event's
 * bookType. Every added event gets a rising request number, and each handler checks it against the
 * latest before emitting a result or error. loadList picks one selector and awaits one or two
 * repository calls. loadBible chains song, album and category lookups, emits BibleSongPlayed, and
 * later resets the state to SongEmpty.
 */
#include "song_bloc.h"

#include "platform/console.h"

#include <QCoroTimer>
#include <chrono>
#include <stdexcept>

namespace orvel {

namespace {

// A request that lacks what its selector needs.
class SongRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Only 5, 6 and 8 select the Bible path; the default 0 and any other value go to the list path.
bool isBibleEdition(int bookType)
{
    return bookType == 5 || bookType == 6 || bookType == 8;
}

} // namespace

// Starts in SongEmpty. The four repositories are default-built members, since create takes no
// arguments.
SongBloc::SongBloc() : Bloc(std::make_shared<SongEmpty>()) {}

std::shared_ptr<SongBloc> SongBloc::create()
{
    return std::shared_ptr<SongBloc>(new SongBloc);
}

void SongBloc::add(SongEvent event)
{
    std::visit(
        [this](auto &&e) {
            // Numbered when added, so a later request supersedes an earlier one
            // whatever order their replies come in.
            const uint64_t request = ++m_latestRequest;
            // The request number is captured by value. For example, if events A and B are added
            // and get 1 and 2, and A's reply arrives after B's, then isLatest(1) is false and A's
            // result is dropped.
            spawn([this, e, request] { return onFetchSong(e, request); });
        },
        std::move(event));
}

QCoro::Task<> SongBloc::onFetchSong(FetchSong event, uint64_t request)
{
    emitState(std::make_shared<SongLoading>());
    if (isBibleEdition(event.bookType)) {
        // The Bible path handles its own errors and staleness, so nothing more is emitted here
        // after it.
        auto bible = loadBible(event, request);
        co_await std::move(bible);
        co_return;
    }
    std::shared_ptr<SongLoaded> loaded;
    try {
        auto task = loadList(event);
        loaded = co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("song list failed: ") + describeError(std::current_exception()));
        if (isLatest(request))
            emitState(std::make_shared<SongError>());
        co_return;
    }
    if (isLatest(request))
        emitState(std::move(loaded));
}

QCoro::Task<std::shared_ptr<SongLoaded>> SongBloc::loadList(const FetchSong &event)
{
    // The checks run in a fixed order, so an event with both a short name and an artist uses the
    // short name and ignores the artist.
    if (event.artistShortName) {
        const QString shortName = *event.artistShortName;
        // No presenter has an empty short name: nothing to ask the host.
        if (shortName.isEmpty())
            throw SongRequestError("empty artist short name");
        auto lookup = m_artists.fetchArtistByNameRemote(shortName);
        const auto found = co_await std::move(lookup);
        // No match is an error; with several matches, the first one is used.
        if (found.empty())
            throw SongRequestError("no artist with short name " + shortName.toStdString());
        const Artist artist = found.front();
        auto task = m_songs.fetchSongsRemote(artist, event.reversed);
        auto songs = co_await std::move(task);
        co_return std::make_shared<SongLoaded>(std::move(songs), artist);
    }
    if (event.artist) {
        const Artist artist = *event.artist;
        auto task = m_songs.fetchSongsRemote(artist, event.reversed);
        auto songs = co_await std::move(task);
        // Unlike the short-name branch, this branch does not store the artist in the state.
        co_return std::make_shared<SongLoaded>(std::move(songs));
    }
    if (event.loadDp) {
        auto task = m_songs.fetchDpSongsFromAssets();
        auto songs = co_await std::move(task);
        co_return std::make_shared<SongLoaded>(std::move(songs));
    }
    // Reached only when no earlier selector is set, so an event with none of them and no album id
    // fails here.
    if (!event.albumId)
        throw SongRequestError("song request without album id");
    const int64_t albumId = *event.albumId;
    if (event.albumRemote.value_or(false)) {
        auto task = m_songs.fetchAlbumSongsRemote(albumId);
        auto songs = co_await std::move(task);
        co_return std::make_shared<SongLoaded>(std::move(songs));
    }
    auto task = m_songs.getSongsByAlbumId(albumId);
    auto songs = co_await std::move(task);
    co_return std::make_shared<SongLoaded>(std::move(songs));
}

// Each lookup depends on the one before: the chapter's song gives the album id, and the album
// gives the category id. Any missing id, or a chapter outside the book, throws and ends in
// SongError for the latest request.
QCoro::Task<> SongBloc::loadBible(const FetchSong &event, uint64_t request)
{
    const int bookType = event.bookType;
    const int64_t bookId = event.bookId;
    const int64_t chapterId = event.chapterId;
    std::shared_ptr<BibleSongPlayed> played;
    try {
        Song song;
        std::vector<Song> songs;
        if (bookType == 5) {
            auto one = m_songs.getBibleDlmSongsByBookIdChapterId(bookId, chapterId);
            song = co_await std::move(one);
            auto all = m_songs.getBibleDlmSongsByBookId(bookId);
            songs = co_await std::move(all);
        } else if (bookType == 6) {
            auto one = m_songs.getBibleEsvSongsByBookIdChapterId(bookId, chapterId);
            song = co_await std::move(one);
            auto all = m_songs.getBibleEsvSongsByBookId(bookId);
            songs = co_await std::move(all);
        } else {
            auto one = m_songs.getBibleXijuSongsByBookIdChapterId(bookId, chapterId);
            song = co_await std::move(one);
            auto all = m_songs.getBibleXijuSongsByBookId(bookId);
            songs = co_await std::move(all);
        }
        if (!song.albumId)
            throw SongRequestError("Bible song " + std::to_string(song.id) + " has no album id");
        const int64_t albumId = *song.albumId;
        Album album;
        if (bookType == 5) {
            auto task = m_albums.getBibleDlmAlbumById(albumId);
            album = co_await std::move(task);
        } else if (bookType == 6) {
            auto task = m_albums.getBibleEsvAlbumById(albumId);
            album = co_await std::move(task);
        } else {
            auto task = m_albums.getBibleXijuAlbumById(albumId);
            album = co_await std::move(task);
        }
        if (!album.albumCategoryId)
            throw SongRequestError("Bible album " + std::to_string(album.id) + " has no album category id");
        const int64_t categoryId = *album.albumCategoryId;
        auto categoryTask = m_albumCategories.getAlbumCategoriesById(categoryId);
        AlbumCategory category = co_await std::move(categoryTask);
        if (!song.chapterId)
            throw SongRequestError("Bible song " + std::to_string(song.id) + " has no chapter id");
        // The index comes from the returned song's chapterId, not the event's. For example,
        // chapterId 3 in a book of 50 songs gives index 2. chapterId 51 gives 50, which is not
        // below 50, and chapterId 0 gives -1, so both of those throw.
        const int64_t index = *song.chapterId - 1;
        // The queue is set at this index: one outside the book's songs would
        // point it at nothing.
        if (index < 0 || index >= int64_t(songs.size()))
            throw SongRequestError("chapter " + std::to_string(*song.chapterId) + " is outside the book's " +
                                   std::to_string(songs.size()) + " songs");
        played = std::make_shared<BibleSongPlayed>(std::move(album), std::move(category), std::move(songs),
                                                   int(index));
    } catch (...) {
        console(QStringLiteral("Bible song failed: ") + describeError(std::current_exception()));
        if (isLatest(request))
            emitState(std::make_shared<SongError>());
        co_return;
    }
    // A superseded request emits nothing, not even the later reset.
    if (!isLatest(request))
        co_return;
    emitState(std::move(played));
    // The wait is what ends the hand-off: kBibleHandOffMs after BibleSongPlayed, the state goes
    // back to SongEmpty.
    const auto handOff = std::chrono::milliseconds(kBibleHandOffMs);
    auto wait = QCoro::sleepFor(handOff);
    co_await std::move(wait);
    // A newer request owns the state by now; resetting it would hide that one.
    if (isLatest(request))
        emitState(std::make_shared<SongEmpty>());
}

} // namespace orvel
