#pragma once

#include "router.h"

namespace orvel {

class Routes {
public:
    static inline const QString root = QStringLiteral("/");
    // Where the splash leads; pages reach each other through the table, never by file.
    static inline const QString home = QStringLiteral("/home");

    static inline const QString album = QStringLiteral("/album");

    // Sets the not-found handler, then defines every page name.
    static void configureRoutes(Router &router);
};

} // namespace orvel
