#pragma once

#include "models/song.h"
#include "router.h"

#include <functional>

namespace orvel {

// What the routes need of the playback queue, which lives in the UI layer.
struct RouteQueue {
    // Replaces the queue by this one song at index 0.
    std::function<void(Song)> playOnly;
};

class Routes {
public:
    static inline const QString root = QStringLiteral("/");
    // Where the splash leads; pages reach each other through the table, never by file.
    static inline const QString home = QStringLiteral("/home");
    static inline const QString demo = QStringLiteral("/demo");
    static inline const QString play = QStringLiteral("/play");
    static inline const QString artist = QStringLiteral("/artist");
    static inline const QString artistShortName = QStringLiteral("/p");
    static inline const QString album = QStringLiteral("/album");
    static inline const QString albumCategory = QStringLiteral("/albumCategory");
    static inline const QString downloaded = QStringLiteral("/downloaded");
    static inline const QString settings = QStringLiteral("/settings");
    // The listener's own pages, reached from the "我的" tab.
    static inline const QString continueListening = QStringLiteral("/continue");
    static inline const QString history = QStringLiteral("/history");
    // "关注": the followed presenters and albums.
    static inline const QString follows = QStringLiteral("/follows");

    // Sets the not-found handler, then defines every page name. Without a
    // queue, "/play" with a song fails instead of opening on the wrong queue.
    static void configureRoutes(Router &router, RouteQueue queue = {});
};

} // namespace orvel
