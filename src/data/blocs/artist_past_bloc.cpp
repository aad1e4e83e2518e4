/*
 * Loads an artist's past album groups by short name and settles which album category goes with
 * them. The category is looked up only when the first group does not carry one. Any exception,
 * including a first album with no category id, ends in ArtistPastError without being logged.
 */
#include "artist_past_bloc.h"

#include <stdexcept>

namespace orvel {

ArtistPastBloc::ArtistPastBloc(AlbumCategoryRepository albumCategories, ArtistPastRepository artistPasts)
    : Bloc(std::make_shared<ArtistPastEmpty>()), m_albumCategories(std::move(albumCategories)),
      m_artistPasts(std::move(artistPasts))
{
}

std::shared_ptr<ArtistPastBloc> ArtistPastBloc::create(AlbumCategoryRepository albumCategories,
                                                       ArtistPastRepository artistPasts)
{
    return std::shared_ptr<ArtistPastBloc>(new ArtistPastBloc(std::move(albumCategories), std::move(artistPasts)));
}

void ArtistPastBloc::add(ArtistPastEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchArtistPast(e); }); }, std::move(event));
}

QCoro::Task<> ArtistPastBloc::onFetchArtistPast(FetchArtistPast event)
{
    emitState(std::make_shared<ArtistPastLoading>());
    try {
        auto task = m_artistPasts.getArtistPasts(event.shortName);
        auto pasts = co_await std::move(task);
        std::optional<AlbumCategory> category;
        // With no groups, or a first group without albums, the category stays empty and the groups
        // are still reported as loaded.
        if (!pasts.empty() && !pasts.front().albums.empty()) {
            const ArtistPast &first = pasts.front();
            if (first.albumCategory) {
                category = *first.albumCategory;
            } else {
                // Only the first album of the first group is consulted. If it lacks a category id,
                // the groups already fetched are discarded and an error is shown instead.
                const auto categoryId = first.albums.front().albumCategoryId;
                if (!categoryId)
                    throw std::runtime_error("first past album has no album category id");
                const int64_t id = *categoryId;
                auto lookup = m_albumCategories.getAlbumCategoriesById(id);
                category = co_await std::move(lookup);
            }
        }
        emitState(std::make_shared<ArtistPastLoaded>(std::move(pasts), std::move(category)));
    } catch (...) {
        // Not printed: the screen's error view says enough.
        emitState(std::make_shared<ArtistPastError>());
    }
}

} // namespace orvel
