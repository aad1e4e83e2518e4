#pragma once

#include "platform/bloc.h"
#include "search/api/search.h"
#include "search/orvel_repository.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace orvel {

// The search field's text changed (the term as typed).
struct SearchTermChanged {
    QString text;
};
using SearchEvent = std::variant<SearchTermChanged>;

enum class SearchStatus { initial, loading, success, failure };

// `result` is present only with `success`.
class SearchState : public BlocState {
public:
    explicit SearchState(SearchStatus status, std::optional<search_api::Search> result = std::nullopt)
        : status(status), result(std::move(result))
    {
    }
    // "SearchInitial", "SearchLoading", "SearchSuccess" or "SearchFailure".
    [[nodiscard]] QString kind() const override;

    const SearchStatus status;
    const std::optional<search_api::Search> result;
};

// Live search: a term is searched once typing has paused for kDebounce. The
// reply of a search that a newer term has superseded is dropped, so the
// results shown always answer the latest term.
class SearchBloc : public Bloc<SearchState> {
public:
    // A null repository makes every search fail.
    static std::shared_ptr<SearchBloc> create(std::shared_ptr<const OrvelRepository> repository);
    void add(SearchEvent event);

    // False while a term waits out its debounce or a search awaits its reply.
    [[nodiscard]] bool isIdle() const { return m_running == 0; }

    static constexpr std::chrono::milliseconds kDebounce{350};

private:
    explicit SearchBloc(std::shared_ptr<const OrvelRepository> repository);
    QCoro::Task<> onTermChanged(SearchTermChanged event, uint64_t eventNumber);
    QCoro::Task<> searchFor(QString term, uint64_t request);
    [[nodiscard]] bool isLatest(uint64_t request) const { return request == m_latestRequest; }

    std::shared_ptr<const OrvelRepository> m_repository;
    uint64_t m_latestEvent = 0;
    uint64_t m_latestRequest = 0;
    int m_running = 0;
};

} // namespace orvel
