#pragma once

#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/song.h"
#include "platform/bloc.h"
#include "repositories/album_category_repository.h"
#include "repositories/album_repository.h"
#include "repositories/artist_repository.h"
#include "repositories/song_repository.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvel {

// One song-list request. A bookType of 5, 6 or 8 makes it a Bible request;
// otherwise the first present selector of artistShortName, artist, loadDp,
// albumRemote decides, and the shipped lists by albumId come last.
struct FetchSong {
    std::optional<int64_t> albumId;
    int64_t bookId = 0;
    int64_t chapterId = 0;
    int bookType = 0;
    std::optional<Artist> artist;
    std::optional<QString> artistShortName;
    bool loadDp = false;
    bool reversed = false;
    std::optional<bool> albumRemote;
};
using SongEvent = std::variant<FetchSong>;

class SongState : public BlocState {};
ORVEL_SIMPLE_STATE(SongEmpty, SongState)
ORVEL_SIMPLE_STATE(SongLoading, SongState)
ORVEL_SIMPLE_STATE(SongError, SongState)

class SongLoaded : public SongState {
public:
    explicit SongLoaded(std::vector<Song> songs, std::optional<Artist> artist = std::nullopt)
        : songs(std::move(songs)), artist(std::move(artist))
    {
    }
    [[nodiscard]] QString kind() const override { return QStringLiteral("SongLoaded"); }

    std::vector<Song> songs;
    std::optional<Artist> artist; // only for a short-name request
};

// The one-shot hand-off of a Bible chapter to the playback queue; followed by
// SongEmpty 50 ms later.
class BibleSongPlayed : public SongState {
public:
    BibleSongPlayed(Album album, AlbumCategory albumCategory, std::vector<Song> songs, int index)
        : album(std::move(album)), albumCategory(std::move(albumCategory)), songs(std::move(songs)), index(index)
    {
    }
    [[nodiscard]] QString kind() const override { return QStringLiteral("BibleSongPlayed"); }

    Album album;
    AlbumCategory albumCategory;
    std::vector<Song> songs; // every song of the book, in file order
    int index = 0;           // chapter number minus 1
};

// Loads the songs of an album, an artist or the shipped "dp" list, and hands
// Bible chapters to the queue. A result whose request has been superseded by a
// newer one is dropped, so what is shown always answers the latest request.
class SongBloc : public Bloc<SongState> {
public:
    static std::shared_ptr<SongBloc> create();
    void add(SongEvent event);

    static constexpr int kBibleHandOffMs = 50;

private:
    SongBloc();
    QCoro::Task<> onFetchSong(FetchSong event, uint64_t request);
    QCoro::Task<> loadBible(const FetchSong &event, uint64_t request);
    QCoro::Task<std::shared_ptr<SongLoaded>> loadList(const FetchSong &event);
    [[nodiscard]] bool isLatest(uint64_t request) const { return request == m_latestRequest; }

    SongRepository m_songs;
    AlbumRepository m_albums;
    AlbumCategoryRepository m_albumCategories;
    ArtistRepository m_artists;
    uint64_t m_latestRequest = 0;
};

} // namespace orvel
