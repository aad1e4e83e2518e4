/*
 * Runs the Bible verse bloc. An added event starts a handler that reports loading, then fetches
 * and reports the verses of one book and chapter. On failure it logs the exception to the console
 * and reports an error.
 */
#include "bible_verse_bloc.h"

#include "platform/console.h"

namespace orvel {

BibleVerseBloc::BibleVerseBloc(BibleVerseRepository repository)
    : Bloc(std::make_shared<BibleVerseEmpty>()), m_repository(std::move(repository))
{
}

std::shared_ptr<BibleVerseBloc> BibleVerseBloc::create(BibleVerseRepository repository)
{
    return std::shared_ptr<BibleVerseBloc>(new BibleVerseBloc(std::move(repository)));
}

void BibleVerseBloc::add(BibleVerseEvent event)
{
    std::visit([this](auto &&e) { spawn([this, e] { return onFetchBibleVerse(e); }); }, std::move(event));
}

QCoro::Task<> BibleVerseBloc::onFetchBibleVerse(FetchBibleVerse event)
{
    emitState(std::make_shared<BibleVerseLoading>());
    try {
        // Book id comes first and chapter id second, matching the order of the repository call.
        auto task = m_repository.getBibleVerseByBookIdAndChapterId(event.bookId, event.chapterId);
        auto result = co_await std::move(task);
        emitState(std::make_shared<BibleVerseLoaded>(std::move(result)));
    } catch (...) {
        console(QStringLiteral("Bible verses failed: ") + describeError(std::current_exception()));
        emitState(std::make_shared<BibleVerseError>());
    }
}

} // namespace orvel
