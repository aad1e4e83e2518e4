/*
 * Keeps the single router in a function-local static, which router, setRouter and resetForTest all
 * reach through slot.
 */
#include "application.h"

namespace orvel {

namespace {
std::shared_ptr<Router> &slot()
{
    static std::shared_ptr<Router> router;
    return router;
}
} // namespace

std::shared_ptr<Router> Application::router()
{
    return slot();
}

void Application::setRouter(std::shared_ptr<Router> router)
{
    // Only a non-null router counts as set, so after a null one another assignment still succeeds.
    if (slot())
        throw std::logic_error("Application.router is already assigned: router can be set only once");
    slot() = std::move(router);
}

void Application::resetForTest()
{
    slot().reset();
}

} // namespace orvel
