#pragma once

#include "router.h"

#include <memory>
#include <stdexcept>

namespace orvel {

// Process-wide holder of the route table; `router` is assigned exactly once.
class Application {
public:
    [[nodiscard]] static std::shared_ptr<Router> router();
    // Throws std::logic_error naming "router" on a second assignment.
    static void setRouter(std::shared_ptr<Router> router);
    // Clears the holder (tests only).
    static void resetForTest();
};

} // namespace orvel
