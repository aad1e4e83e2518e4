#include "listening_history.h"

#include "library/library_store.h"
#include "playback/listening_library.h"

namespace orvel {

void ListeningHistory::setPageSize(int size)
{
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    emit pageSizeChanged();
    scheduleRefresh();
}

void ListeningHistory::loadMore()
{
    if (!m_canLoadMore)
        return;
    ++m_pages;
    refresh();
}

bool ListeningHistory::clear()
{
    if (!library() || !library()->clearHistory())
        return false;
    m_pages = 1;
    refresh();
    return true;
}

std::vector<ListeningHistory::Row> ListeningHistory::query(const LibraryStore &store)
{
    // The pages shown, read again whole: a new play at the top moves every
    // later one down a place, so no play falls between two pages.
    const int wanted = m_pageSize * m_pages;
    std::vector<Row> rows;
    for (HistoryEntry &play : store.history(wanted + 1))
        rows.push_back(Row{play.playedAtMs, std::move(play.entry)});
    const bool more = int(rows.size()) > wanted;
    if (more)
        rows.pop_back();
    if (more != m_canLoadMore) {
        m_canLoadMore = more;
        emit canLoadMoreChanged();
    }
    return rows;
}

} // namespace orvel
