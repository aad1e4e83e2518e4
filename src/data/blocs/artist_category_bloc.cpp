/*
 * Runs the artist category bloc. An added event starts a handler that reports loading and fetches
 * every artist category. It then reports the loaded list, or logs the exception and reports an
 * error.
 */
#include "artist_category_bloc.h"

#include "platform/console.h"

namespace orvel {

ArtistCategoryBloc::ArtistCategoryBloc(ArtistCategoryRepository repository)
    : Bloc(std::make_shared<ArtistCategoryEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<ArtistCategoryBloc> ArtistCategoryBloc::create(ArtistCategoryRepository repository)
{
    // Uses new because make_shared cannot reach the private constructor.
    return std::shared_ptr<ArtistCategoryBloc>(new ArtistCategoryBloc(std::move(repository)));
}

void ArtistCategoryBloc::add(ArtistCategoryEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchArtistCategory(e); }); }, std::move(event));
}

// The parameter is unnamed because FetchArtistCategory has no fields, so every fetch asks for the
// same full list.
QCoro::Task<> ArtistCategoryBloc::onFetchArtistCategory(FetchArtistCategory)
{
    emitState(std::make_shared<ArtistCategoryLoading>());
    try {
        auto task = m_repository.getArtistCategories();
        auto result = co_await std::move(task);
        emitState(std::make_shared<ArtistCategoryLoaded>(std::move(result)));
    } catch (...) {
        console(QStringLiteral("artist categories failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<ArtistCategoryError>());
    }
}

} // namespace orvel
