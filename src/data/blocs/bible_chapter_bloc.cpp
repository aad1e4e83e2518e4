/*
 * Runs the Bible chapter bloc. An added event starts a handler that reports loading, fetches the
 * chapters of the event's book id and reports them. On any exception it reports an error without
 * logging it.
 */
#include "bible_chapter_bloc.h"

namespace orvel {

BibleChapterBloc::BibleChapterBloc(BibleChapterRepository repository)
    : Bloc(std::make_shared<BibleChapterEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<BibleChapterBloc> BibleChapterBloc::create(BibleChapterRepository repository)
{
    return std::shared_ptr<BibleChapterBloc>(new BibleChapterBloc(std::move(repository)));
}

void BibleChapterBloc::add(BibleChapterEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchBibleChapter(e); }); }, std::move(event));
}

QCoro::Task<> BibleChapterBloc::onFetchBibleChapter(FetchBibleChapter event)
{
    emitState(std::make_shared<BibleChapterLoading>());
    try {
        // bookId is 0 when the event is built without one, and the value is passed on unchecked.
        auto task = m_repository.getBibleChaptersByBookId(event.bookId);
        auto result = co_await std::move(task);
        emitState(std::make_shared<BibleChapterLoaded>(std::move(result)));
    } catch (...) {
        // Not printed: the screen's error view says enough.
        emitState(std::make_shared<BibleChapterError>());
    }
}

} // namespace orvel
