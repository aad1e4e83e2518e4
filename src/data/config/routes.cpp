#include "routes.h"

#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/record_fields.h"
#include "platform/console.h"
#include "platform/json_reader.h"

#include <stdexcept>

namespace orvel {

namespace {

RoutePage rootHandler(const RouteParams &)
{
    return {Page::Splash, {}};
}

RoutePage homeHandler(const RouteParams &)
{
    return {Page::Home, {}};
}

// A diagnostic page: the queue's playing flag, an empty message and the
// "result" parameter (null when absent).
RoutePage demoRouteHandler(const RouteParams &params)
{
    const QStringList results = params.value(QStringLiteral("result"));
    return {Page::Demo,
            {{QStringLiteral("message"), QString()},
             {QStringLiteral("result"), results.isEmpty() ? QVariant() : QVariant(results.first())}}};
}

// "/play[?song=<song JSON>]": with a song the queue becomes that one song;
// without it the page opens on the queue as it is. Either way it plays on open.
// The song is decoded in full before the queue is touched, so a malformed one
// throws and leaves the queue unchanged.
RoutePage playerRouteHandler(const RouteParams &params, const RouteQueue &queue)
{
    const QStringList songs = params.value(QStringLiteral("song"));
    if (!songs.isEmpty()) {
        const QByteArray text = songs.first().toUtf8();
        const auto document = JsonDocument::parse(std::string_view(text.constData(), size_t(text.size())));
        Song song = Song::fromJson(document->object());
        if (!queue.playOnly)
            throw std::logic_error("no playback queue for the route \"/play\"");
        queue.playOnly(std::move(song));
    }
    return {Page::Play, {{QStringLiteral("playOnOpen"), true}}};
}

// A route whose parameter is a record's JSON: the page gets the record whole
// under `property`. Without the parameter the splash opens; a malformed value
// throws, so no page opens and nothing else changes.
template <typename R>
RoutePage recordRoute(const RouteParams &params, const QString &key, Page page, const QString &property)
{
    const QStringList values = params.value(key);
    if (values.isEmpty())
        return rootHandler(params);
    const auto doc = JsonDocument::parse(values.first().toStdString());
    return {page, {{property, QVariant::fromValue(R::fromJson(doc->object()))}}};
}

RoutePage albumRouteHandler(const RouteParams &params)
{
    return recordRoute<Album>(params, QStringLiteral("album"), Page::AlbumDetail, QStringLiteral("album"));
}

// "artist": an artist's link JSON.
RoutePage artistRouteHandler(const RouteParams &params)
{
    return recordRoute<Artist>(params, QStringLiteral("artist"), Page::ArtistDetail, QStringLiteral("artist"));
}

// "p": a short name, handed on as it is; the page looks the artist up.
RoutePage artistShortNameRouteHandler(const RouteParams &params)
{
    const QStringList values = params.value(QStringLiteral("p"));
    if (values.isEmpty())
        return rootHandler(params);
    // An empty value is still a lookup (one that finds nobody): the page says so.
    return {Page::ArtistDetail,
            {{QStringLiteral("artistShortName"), values.first()}, {QStringLiteral("byShortName"), true}}};
}

RoutePage albumCategoryRouteHandler(const RouteParams &params)
{
    return recordRoute<AlbumCategory>(params, QStringLiteral("albumCategory"), Page::AlbumCategoryDetail,
                                      QStringLiteral("category"));
}

RoutePage notFoundHandler(const RouteParams &)
{
    console(QStringLiteral("ROUTE WAS NOT FOUND !!!"));
    return {};
}

} // namespace

void Routes::configureRoutes(Router &router, RouteQueue queue)
{
    router.setNotFoundHandler(notFoundHandler);
    router.define(root, rootHandler);
    router.define(demo, demoRouteHandler);
    router.define(play, [queue = std::move(queue)](const RouteParams &params) {
        return playerRouteHandler(params, queue);
    });
    router.define(artist, artistRouteHandler);
    router.define(artistShortName, artistShortNameRouteHandler);
    router.define(album, albumRouteHandler);
    router.define(albumCategory, albumCategoryRouteHandler);
    router.define(downloaded, [](const RouteParams &) { return RoutePage{Page::Downloaded, {}}; });
    router.define(settings, [](const RouteParams &) { return RoutePage{Page::Settings, {}}; });
    router.define(continueListening, [](const RouteParams &) { return RoutePage{Page::ContinueListening}; });
    router.define(history, [](const RouteParams &) { return RoutePage{Page::ListeningHistory}; });
    // Not a link of the application's own: where the splash leads.
    router.define(home, homeHandler);
    router.define(follows, [](const RouteParams &) { return RoutePage(Page::Follows); });
}

} // namespace orvel
