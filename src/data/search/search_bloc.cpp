/*
 * Turns term events into search states. Each event waits out a debounce, and only the newest event
 * goes on to search. Two counters drive this: m_latestEvent filters events after the debounce, and
 * m_latestRequest, checked through isLatest, filters replies. m_running counts handlers whose
 * coroutine frames are still alive, through RunningMark.
 */
#include "search_bloc.h"

#include "platform/console.h"

#include <QTimer>

#include <QCoroTimer>

namespace orvel {

namespace {

// Counts a handler as running for as long as its frame lives.
class RunningMark {
public:
    // The count goes up on construction and down on destruction, so a frame destroyed mid-await
    // still decrements it.
    explicit RunningMark(int &count) : m_count(count) { ++m_count; }
    ~RunningMark() { --m_count; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    int &m_count;
};

} // namespace

QString SearchState::kind() const
{
    switch (status) {
    case SearchStatus::initial:
        return QStringLiteral("SearchInitial");
    case SearchStatus::loading:
        return QStringLiteral("SearchLoading");
    case SearchStatus::success:
        return QStringLiteral("SearchSuccess");
    case SearchStatus::failure:
        return QStringLiteral("SearchFailure");
    }
    // Only reached by a status value outside the four named ones.
    return QString();
}

SearchBloc::SearchBloc(std::shared_ptr<const OrvelRepository> repository)
    : Bloc(std::make_shared<SearchState>(SearchStatus::initial)), m_repository(std::move(repository))
{
}

std::shared_ptr<SearchBloc> SearchBloc::create(std::shared_ptr<const OrvelRepository> repository)
{
    return std::shared_ptr<SearchBloc>(new SearchBloc(std::move(repository)));
}

void SearchBloc::add(SearchEvent event)
{
    std::visit(
        [this](auto &&e) {
            // Numbered at the moment the event is added. Example: if terms 1, 2 and 3 arrive
            // within the debounce, only event 3 still matches m_latestEvent when its timer fires.
            const uint64_t number = ++m_latestEvent;
            spawn([this, e, number] { return onTermChanged(e, number); });
        },
        std::move(event));
}

QCoro::Task<> SearchBloc::onTermChanged(SearchTermChanged event, uint64_t eventNumber)
{
    RunningMark running(m_running);
    // A coarse timer may fire early; the pause must really have lasted kDebounce.
    QTimer debounce;
    debounce.setTimerType(Qt::PreciseTimer);
    debounce.setSingleShot(true);
    debounce.start(kDebounce);
    co_await debounce;
    // Also stops if the bloc was closed during the wait, so nothing is emitted after closing.
    if (eventNumber != m_latestEvent || isClosed())
        co_return;
    // Numbered when it passes the debounce: this term now supersedes every
    // search still awaiting its reply.
    const uint64_t request = ++m_latestRequest;
    // An empty term resets to initial without any request. Because the request number was already
    // bumped, an older search still in flight will not publish over this.
    if (event.text.isEmpty()) {
        emitState(std::make_shared<SearchState>(SearchStatus::initial));
        co_return;
    }
    auto search = searchFor(std::move(event.text), request);
    co_await std::move(search);
}

QCoro::Task<> SearchBloc::searchFor(QString term, uint64_t request)
{
    // Results on screen stay there until the new reply replaces them.
    if (state()->status != SearchStatus::success)
        emitState(std::make_shared<SearchState>(SearchStatus::loading));
    search_api::Search result;
    try {
        // A missing repository goes through the same failure path as a failed request.
        if (!m_repository)
            throw SearchException("no search repository");
        auto task = m_repository->search(term);
        result = co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("search failed: ") + describeError(std::current_exception()));
        // A failure is always logged, but it reaches the screen only if no newer term has passed
        // the debounce since.
        if (isLatest(request))
            emitState(std::make_shared<SearchState>(SearchStatus::failure));
        co_return;
    }
    // Success is dropped when a newer term passed the debounce during this request, so a slow
    // older reply never overwrites newer results.
    if (isLatest(request))
        emitState(std::make_shared<SearchState>(SearchStatus::success, std::move(result)));
}

} // namespace orvel
