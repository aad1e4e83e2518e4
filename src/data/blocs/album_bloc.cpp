/*
 * Loads the albums of one category. add starts onFetchAlbum as a coroutine. It emits Loading,
 * awaits the repository call that the category id selects, then emits Loaded with the list, or
 * Error if anything throws.
 */
#include "album_bloc.h"

namespace orvel {

AlbumBloc::AlbumBloc(AlbumRepository repository)
    : Bloc(std::make_shared<AlbumEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<AlbumBloc> AlbumBloc::create(AlbumRepository repository)
{
    return std::shared_ptr<AlbumBloc>(new AlbumBloc(std::move(repository)));
}

void AlbumBloc::add(AlbumEvent event)
{
    // The event is copied into the lambda, so the coroutine keeps it after add returns.
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchAlbum(e); }); }, std::move(event));
}

QCoro::Task<> AlbumBloc::onFetchAlbum(FetchAlbum event)
{
    emitState(std::make_shared<AlbumLoading>());
    try {
        // The Bible edition categories are served by their own album lists.
        std::vector<Album> albums;
        // Three category ids each have their own repository call. Every other id is passed to
        // getAlbumsByCategoryId.
        switch (event.categoryId) {
        case 505: {
            auto task = m_repository.getBibleDlmAlbums();
            albums = co_await std::move(task);
            break;
        }
        case 506: {
            auto task = m_repository.getBibleEsvAlbums();
            albums = co_await std::move(task);
            break;
        }
        case 508: {
            auto task = m_repository.getBibleXijuAlbums();
            albums = co_await std::move(task);
            break;
        }
        default: {
            auto task = m_repository.getAlbumsByCategoryId(event.categoryId);
            albums = co_await std::move(task);
            break;
        }
        }
        // The list is moved into the Loaded state, which is emitted only after the await returned.
        emitState(std::make_shared<AlbumLoaded>(std::move(albums)));
    } catch (...) {
        // Not printed: the screen's error view says enough.
        emitState(std::make_shared<AlbumError>());
    }
}

} // namespace orvel
