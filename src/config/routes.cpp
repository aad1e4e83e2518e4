#include "routes.h"

#include "models/album.h"
#include "models/record_fields.h"
#include "platform/console.h"
#include "platform/json_reader.h"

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

// "album": an album's JSON; the page gets the record whole. A malformed value
// throws, so no page opens and nothing else changes.
RoutePage albumRouteHandler(const RouteParams &params)
{
    const QStringList values = params.value(QStringLiteral("album"));
    if (values.isEmpty())
        return rootHandler(params);
    const auto doc = JsonDocument::parse(values.first().toStdString());
    const Album album = Album::fromJson(doc->object());
    return {QStringLiteral("page/AlbumDetailScreen.qml"), {{QStringLiteral("album"), QVariant::fromValue(album)}}};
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
    router.define(album, albumRouteHandler);
}

} // namespace orvel
