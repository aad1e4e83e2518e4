/*
 * Declares the album category bloc. A FetchAlbumCategory event lists the category ids to fetch.
 * The state runs from the argument-free empty, loading and error states to AlbumCategoryLoaded,
 * which carries the categories returned. Instances come only from create, which hands back a
 * shared pointer.
 */
#pragma once

#include "models/album_category.h"
#include "platform/bloc.h"
#include "repositories/album_category_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchAlbumCategory {
    // The whole vector is passed to the repository, so one event can ask for several categories.
    std::vector<int64_t> categoryIds;
};
using AlbumCategoryEvent = std::variant<FetchAlbumCategory>;

class AlbumCategoryState : public BlocState {};
ORVEL_SIMPLE_STATE(AlbumCategoryEmpty, AlbumCategoryState)
ORVEL_SIMPLE_STATE(AlbumCategoryLoading, AlbumCategoryState)
ORVEL_SIMPLE_STATE(AlbumCategoryError, AlbumCategoryState)

class AlbumCategoryLoaded : public AlbumCategoryState {
public:
    explicit AlbumCategoryLoaded(std::vector<AlbumCategory> albumCategories) : albumCategories(std::move(albumCategories)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("AlbumCategoryLoaded"); }

    std::vector<AlbumCategory> albumCategories;
};

// The listed album categories, in file order.
class AlbumCategoryBloc : public Bloc<AlbumCategoryState> {
public:
    static std::shared_ptr<AlbumCategoryBloc> create(AlbumCategoryRepository repository = AlbumCategoryRepository());
    void add(AlbumCategoryEvent event);

private:
    explicit AlbumCategoryBloc(AlbumCategoryRepository repository);
    QCoro::Task<> onFetchAlbumCategory(FetchAlbumCategory event);

    AlbumCategoryRepository m_repository;
};

} // namespace orvel
