/*
 * Declares the artist bloc, whose one event, FetchArtist, holds a category id. Its states are
 * empty, loading and error, each built without arguments, plus ArtistLoaded, which holds the
 * fetched artists. The bloc is built only through create.
 */
#pragma once

#include "models/artist.h"
#include "platform/bloc.h"
#include "repositories/artist_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchArtist {
    int64_t categoryId = 0;
};
using ArtistEvent = std::variant<FetchArtist>;

class ArtistState : public BlocState {};
ORVEL_SIMPLE_STATE(ArtistEmpty, ArtistState)
ORVEL_SIMPLE_STATE(ArtistLoading, ArtistState)
ORVEL_SIMPLE_STATE(ArtistError, ArtistState)

class ArtistLoaded : public ArtistState {
public:
    explicit ArtistLoaded(std::vector<Artist> artists) : artists(std::move(artists)) {}
    // Returns the state's name, matching its class name.
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtistLoaded"); }

    std::vector<Artist> artists;
};

// The visible artists of one artist category.
class ArtistBloc : public Bloc<ArtistState> {
public:
    static std::shared_ptr<ArtistBloc> create(ArtistRepository repository = ArtistRepository());
    void add(ArtistEvent event);

private:
    explicit ArtistBloc(ArtistRepository repository);
    QCoro::Task<> onFetchArtist(FetchArtist event);

    ArtistRepository m_repository;
};

} // namespace orvel
