/*
 * Runs the artist bloc. Each added event starts a handler that reports loading and fetches the
 * artists of the event's category id. It then reports the list, or on any exception logs it and
 * reports an error.
 */
#include "artist_bloc.h"

#include "platform/console.h"

namespace orvel {

ArtistBloc::ArtistBloc(ArtistRepository repository)
    : Bloc(std::make_shared<ArtistEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<ArtistBloc> ArtistBloc::create(ArtistRepository repository)
{
    return std::shared_ptr<ArtistBloc>(new ArtistBloc(std::move(repository)));
}

void ArtistBloc::add(ArtistEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchArtist(e); }); }, std::move(event));
}

QCoro::Task<> ArtistBloc::onFetchArtist(FetchArtist event)
{
    // Loading is emitted before the fetch starts, so it is visible while the request waits.
    emitState(std::make_shared<ArtistLoading>());
    try {
        auto task = m_repository.getArtistsByCategoryId(event.categoryId);
        auto result = co_await std::move(task);
        emitState(std::make_shared<ArtistLoaded>(std::move(result)));
    } catch (...) {
        console(QStringLiteral("artists failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<ArtistError>());
    }
}

} // namespace orvel
