#pragma once

#include "catalogue_search.h"
#include "control.h"
#include "daily_lists.h"
#include "link_store.h"
#include "mark_store.h"
#include "static_files.h"

#include <atomic>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace orvel::services {

// Everything the handlers share. Lives as long as the server.
struct Services {
    std::string selfHost;  // "127.0.0.1:PORT": what the configuration document points at
    StaticFiles files;
    CatalogueSearch search;
    LinkStore links;
    MarkStore marks;
    DailyLists daily;
    std::unique_ptr<Control> control;  // null unless --test-control
    std::atomic<bool> stopping{false};
};

void installRoutes(httplib::Server &server, Services &services);

} // namespace orvel::services
