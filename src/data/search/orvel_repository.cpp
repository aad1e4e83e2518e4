#include "orvel_repository.h"

#include "platform/console.h"
#include "text/script_converter.h"

namespace orvel {

QCoro::Task<search_api::Search> OrvelRepository::search(QString term) const
{
    // The catalogue is written in Simplified characters: a term typed in
    // Traditional finds it only once converted.
    term = ScriptConverter::toSimplified().convert(term);
    try {
        auto task = m_client.search(std::move(term));
        co_return co_await std::move(task);
    } catch (...) {
        throw SearchException(describeError(std::current_exception()).toStdString());
    }
}

} // namespace orvel
