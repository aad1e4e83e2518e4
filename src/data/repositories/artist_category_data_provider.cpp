/*
 * Serves artist categories as the built-ins followed by the remote entries. Once a non-empty
 * remote reply arrives, the combined list is kept in a process-wide cache, and later calls return
 * a copy of it without a request.
 */
#include "artist_category_data_provider.h"

#include "config/global_cdn_config.h"
#include "repositories/list_source.h"

namespace orvel {

namespace {

std::vector<ArtistCategory> &cachedArtistCategories()
{
    static std::vector<ArtistCategory> cache;
    return cache;
}

QCoro::Task<std::vector<ArtistCategory>> fetchCategories()
{
    // An empty cache is asked again, so an empty remote reply leads to another request on the next
    // call.
    if (!cachedArtistCategories().empty()) {
        // A copy: QCoro's co_return of a non-const lvalue moves from it.
        std::vector<ArtistCategory> copy = cachedArtistCategories();
        co_return copy;
    }
    std::vector<ArtistCategory> result = ArtistCategory::builtIns();
    const QString base = GlobalCdnConfig::values().albumJson;
    const QString path = QStringLiteral("/artistCategory.json");
    auto fetch = fetchRemoteList<ArtistCategory>(base, path, &ArtistCategory::fromJson);
    const std::vector<ArtistCategory> remote = co_await std::move(fetch);
    if (!remote.empty()) {
        result.insert(result.end(), remote.begin(), remote.end());
        // The built-ins are cached together with the remote entries, so a cache hit returns the
        // same combined list.
        cachedArtistCategories() = result;
    }
    co_return result;
}

} // namespace

QCoro::Task<std::vector<ArtistCategory>> ArtistCategoryDataProvider::fetchArtistCategoriesRemote()
{
    return fetchCategories();
}

void ArtistCategoryDataProvider::resetCacheForTesting()
{
    cachedArtistCategories().clear();
}

} // namespace orvel
