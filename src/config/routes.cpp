#include "routes.h"

#include "platform/console.h"

namespace orvel {

namespace {

RoutePage rootHandler(const RouteParams &)
{
    return {QStringLiteral("page/SplashPage.qml"), {}};
}

RoutePage homeHandler(const RouteParams &)
{
    return {QStringLiteral("page/BottomNavHomePage.qml"), {}};
}

RoutePage notFoundHandler(const RouteParams &)
{
    console(QStringLiteral("ROUTE WAS NOT FOUND !!!"));
    return {};
}

} // namespace

void Routes::configureRoutes(Router &router)
{
    router.setNotFoundHandler(notFoundHandler);
    router.define(root, rootHandler);
    router.define(home, homeHandler);
}

} // namespace orvel
