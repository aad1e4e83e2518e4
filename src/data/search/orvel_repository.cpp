#include "orvel_repository.h"

#include "platform/console.h"

namespace orvel {

QCoro::Task<search_api::Search> OrvelRepository::search(QString term) const
{
    try {
        auto task = m_client.search(std::move(term));
        co_return co_await std::move(task);
    } catch (...) {
        throw SearchException(describeError(std::current_exception()).toStdString());
    }
}

} // namespace orvel
