/*
 * Fills the listening shelf with the store's continue-listening entries, at most limit of them,
 * each stamped with the time it was last heard.
 */
#include "continue_listening.h"

#include "library/library_store.h"

namespace orvel {

void ContinueListening::setLimit(int limit)
{
    // Zero or less becomes 1, and only a real change schedules a refresh.
    limit = std::max(1, limit);
    if (limit == m_limit)
        return;
    m_limit = limit;
    emit limitChanged();
    scheduleRefresh();
}

std::vector<ContinueListening::Row> ContinueListening::query(const LibraryStore &store)
{
    std::vector<Row> rows;
    for (LibraryEntry &entry : store.continueListening(m_limit)) {
        const qint64 at = entry.record.lastPlayedMs.value_or(entry.record.updatedMs);
        rows.push_back(Row{at, std::move(entry)});
    }
    return rows;
}

} // namespace orvel
