#pragma once

#include "search/api/orvel_api_client.h"
#include "search/api/search.h"

#include <QString>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

// Any failure of a search, whatever its kind; the message keeps the cause for
// console lines.
class SearchException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What screens search through: one client, every failure turned into SearchException.
// The app root holds the one instance.
class OrvelRepository {
public:
    explicit OrvelRepository(search_api::OrvelApiClient client) : m_client(std::move(client)) {}

    [[nodiscard]] const search_api::OrvelApiClient &client() const { return m_client; }
    QCoro::Task<search_api::Search> search(QString term) const;

private:
    search_api::OrvelApiClient m_client;
};

} // namespace orvel
