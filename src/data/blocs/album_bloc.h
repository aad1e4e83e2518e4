/*
 * Declares the album list bloc. A FetchAlbum event carries one category id, and the state moves
 * between the empty, loading and error states and AlbumLoaded, which holds the albums found. Blocs
 * can only be built through create, because the constructor is private.
 */
#pragma once

#include "models/album.h"
#include "platform/bloc.h"
#include "repositories/album_repository.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace orvel {

struct FetchAlbum {
    int64_t categoryId = 0;
};
using AlbumEvent = std::variant<FetchAlbum>;

class AlbumState : public BlocState {};
ORVEL_SIMPLE_STATE(AlbumEmpty, AlbumState)
ORVEL_SIMPLE_STATE(AlbumLoading, AlbumState)
ORVEL_SIMPLE_STATE(AlbumError, AlbumState)

class AlbumLoaded : public AlbumState {
public:
    explicit AlbumLoaded(std::vector<Album> albums) : albums(std::move(albums)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("AlbumLoaded"); }

    std::vector<Album> albums;
};

// The albums of one album category; the Bible edition categories 505, 506 and 508
// have album lists of their own.
class AlbumBloc : public Bloc<AlbumState> {
public:
    // Returns a shared pointer. The default argument builds a fresh repository for each bloc.
    static std::shared_ptr<AlbumBloc> create(AlbumRepository repository = AlbumRepository());
    void add(AlbumEvent event);

private:
    explicit AlbumBloc(AlbumRepository repository);
    QCoro::Task<> onFetchAlbum(FetchAlbum event);

    AlbumRepository m_repository;
};

} // namespace orvel
