#pragma once

#include "router.h"

namespace orvel {

class Routes {
public:
    static inline const QString root = QStringLiteral("/");

    // Sets the not-found handler, then defines every page name.
    static void configureRoutes(Router &router);
};

} // namespace orvel
