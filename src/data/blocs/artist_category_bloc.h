/*
 * Declares the artist category bloc, whose event carries no data. The state goes from the
 * argument-free empty, loading and error states to ArtistCategoryLoaded, which holds the
 * categories. The private constructor leaves create as the only way to build one. It returns a
 * shared pointer, and its default argument makes a new repository.
 */
#pragma once

#include "models/artist_category.h"
#include "platform/bloc.h"
#include "repositories/artist_category_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

// Empty because the fetch takes no parameters; the type only marks the request.
struct FetchArtistCategory {};
using ArtistCategoryEvent = std::variant<FetchArtistCategory>;

class ArtistCategoryState : public BlocState {};
ORVEL_SIMPLE_STATE(ArtistCategoryEmpty, ArtistCategoryState)
ORVEL_SIMPLE_STATE(ArtistCategoryLoading, ArtistCategoryState)
ORVEL_SIMPLE_STATE(ArtistCategoryError, ArtistCategoryState)

class ArtistCategoryLoaded : public ArtistCategoryState {
public:
    explicit ArtistCategoryLoaded(std::vector<ArtistCategory> artistCategories) : artistCategories(std::move(artistCategories)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtistCategoryLoaded"); }

    std::vector<ArtistCategory> artistCategories;
};

// The tabs of the artist screen.
class ArtistCategoryBloc : public Bloc<ArtistCategoryState> {
public:
    static std::shared_ptr<ArtistCategoryBloc> create(ArtistCategoryRepository repository = ArtistCategoryRepository());
    void add(ArtistCategoryEvent event);

private:
    explicit ArtistCategoryBloc(ArtistCategoryRepository repository);
    QCoro::Task<> onFetchArtistCategory(FetchArtistCategory event);

    ArtistCategoryRepository m_repository;
};

} // namespace orvel
