/*
 * Declares the artist past bloc, which draws on two repositories: one for an artist's past album
 * groups and one for album categories. Its FetchArtistPast event names the artist by short name.
 * ArtistPastLoaded carries both the groups and an optional album category, which is empty when
 * there are no groups or the first group has no albums.
 */
#pragma once

#include "models/album_category.h"
#include "models/artist_past.h"
#include "platform/bloc.h"
#include "repositories/album_category_repository.h"
#include "repositories/artist_past_repository.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvel {

struct FetchArtistPast {
    QString shortName; // the artist's shortName
};
using ArtistPastEvent = std::variant<FetchArtistPast>;

class ArtistPastState : public BlocState {};
ORVEL_SIMPLE_STATE(ArtistPastEmpty, ArtistPastState)
ORVEL_SIMPLE_STATE(ArtistPastLoading, ArtistPastState)
ORVEL_SIMPLE_STATE(ArtistPastError, ArtistPastState)

class ArtistPastLoaded : public ArtistPastState {
public:
    ArtistPastLoaded(std::vector<ArtistPast> artistPasts, std::optional<AlbumCategory> albumCategory)
        : artistPasts(std::move(artistPasts)), albumCategory(std::move(albumCategory))
    {
    }
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtistPastLoaded"); }

    std::vector<ArtistPast> artistPasts;
    // Decided by the first group alone; the screen uses it for every album.
    std::optional<AlbumCategory> albumCategory;
};

// An artist's past albums in groups, with the album category their pages show.
class ArtistPastBloc : public Bloc<ArtistPastState> {
public:
    static std::shared_ptr<ArtistPastBloc> create(AlbumCategoryRepository albumCategories = AlbumCategoryRepository(),
                                                  ArtistPastRepository artistPasts = ArtistPastRepository());
    void add(ArtistPastEvent event);

private:
    // Both repositories are taken by value and moved into the members. create supplies
    // default-built ones when none are passed.
    ArtistPastBloc(AlbumCategoryRepository albumCategories, ArtistPastRepository artistPasts);
    QCoro::Task<> onFetchArtistPast(FetchArtistPast event);

    AlbumCategoryRepository m_albumCategories;
    ArtistPastRepository m_artistPasts;
};

} // namespace orvel
