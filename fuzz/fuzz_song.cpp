// Song lists in both forms: the shipped catalogue form, and the remote forms
// (catalogue and sermon feed) with their empty-body rules, then the filters
// that screens run over a decoded list.

#include "fuzz_support.h"

#include "config/global_cdn_config.h"
#include "platform/json_reader.h"
#include "repositories/abp_mark_data_provider.h"
#include "repositories/song_data_provider.h"
#include "utils/address_resolution.h"
#include "utils/song_util.h"

using namespace orvel;

namespace {

void filterAll(const std::vector<Song> &songs)
{
    for (const Song &s : songs) {
        if (s.path.isNull())
            fuzz::broken("a decoded song has no address");
        // Usage marks carry the song's texts out again.
        (void)AbpMarkDataProvider::songMarkBody(s);
        (void)filterSongByAlbumId(songs, s.albumId.value_or(0));
        if (s.bookId) {
            (void)filterBibleSongsByBookId(songs, *s.bookId);
            fuzz::allowing<SongNotFoundError>(
                [&] { (void)filterBibleSongByBookIdAndChapterId(songs, *s.bookId, s.chapterId.value_or(0)); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const CdnBases bases = CdnBases::defaults();
    const QDateTime now = fuzz::fixedNow();

    fuzz::allowing<JsonError, AddressError>([&] { filterAll(SongDataProvider::parseSong(text, bases, now)); });
    for (auto form : {SongDataProvider::SongForm::Catalogue, SongDataProvider::SongForm::SermonFeed}) {
        fuzz::allowing<JsonError, AddressError>(
            [&] { filterAll(SongDataProvider::decodeRemoteSongs(text, form, bases, now)); });
    }
    return 0;
}
