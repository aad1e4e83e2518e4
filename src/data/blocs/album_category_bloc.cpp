/*
 * Runs the album category bloc. Each added event starts a handler that reports loading, asks the
 * repository for the categories with the event's ids, and then reports either the loaded list or
 * an error after logging the failure to the console.
 */
#include "album_category_bloc.h"

#include "platform/console.h"

namespace orvel {

AlbumCategoryBloc::AlbumCategoryBloc(AlbumCategoryRepository repository)
    : Bloc(std::make_shared<AlbumCategoryEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<AlbumCategoryBloc> AlbumCategoryBloc::create(AlbumCategoryRepository repository)
{
    // Uses new because make_shared cannot reach the private constructor.
    return std::shared_ptr<AlbumCategoryBloc>(new AlbumCategoryBloc(std::move(repository)));
}

void AlbumCategoryBloc::add(AlbumCategoryEvent event)
{
    // The event is copied into the lambda, so the handler no longer depends on add's argument once
    // add returns.
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchAlbumCategory(e); }); }, std::move(event));
}

QCoro::Task<> AlbumCategoryBloc::onFetchAlbumCategory(FetchAlbumCategory event)
{
    emitState(std::make_shared<AlbumCategoryLoading>());
    try {
        auto task = m_repository.getAlbumCategoriesByCategoryIds(event.categoryIds);
        auto result = co_await std::move(task);
        emitState(std::make_shared<AlbumCategoryLoaded>(std::move(result)));
    } catch (...) {
        console(QStringLiteral("album categories failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<AlbumCategoryError>());
    }
}

} // namespace orvel
