/*
 * Runs the Bible book bloc. An added event starts a handler that reports loading and fetches the
 * books for the event's Testament flag. It then reports the list, or logs the exception and
 * reports an error.
 */
#include "bible_book_bloc.h"

#include "platform/console.h"

namespace orvel {

BibleBookBloc::BibleBookBloc(BibleBookRepository repository)
    : Bloc(std::make_shared<BibleBookEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<BibleBookBloc> BibleBookBloc::create(BibleBookRepository repository)
{
    return std::shared_ptr<BibleBookBloc>(new BibleBookBloc(std::move(repository)));
}

void BibleBookBloc::add(BibleBookEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchBibleBook(e); }); }, std::move(event));
}

QCoro::Task<> BibleBookBloc::onFetchBibleBook(FetchBibleBook event)
{
    emitState(std::make_shared<BibleBookLoading>());
    try {
        // The flag is passed straight through; an event built with its defaults sends false.
        auto task = m_repository.getBibleBooks(event.newFlag);
        auto result = co_await std::move(task);
        emitState(std::make_shared<BibleBookLoaded>(std::move(result)));
    } catch (...) {
        console(QStringLiteral("Bible books failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<BibleBookError>());
    }
}

} // namespace orvel
