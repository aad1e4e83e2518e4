#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace orvel {

using RouteParams = QMap<QString, QStringList>;

// What a handler gives the frame: the page to open (a QML file under qml/) and
// its properties. An empty page means "no page".
struct RoutePage {
    QString page;
    QVariantMap properties;
};

using RouteHandler = std::function<RoutePage(const RouteParams &)>;

// Turns page names ("/album?album=...") into pages.
class Router {
public:
    void define(const QString &path, RouteHandler handler);
    void setNotFoundHandler(RouteHandler handler) { m_notFound = std::move(handler); }
    // Throws whatever the handler throws (a malformed parameter, say).
    [[nodiscard]] RoutePage resolve(const QString &name) const;
    [[nodiscard]] QStringList paths() const;

    // Splits a query at "&" and "=", turns "+" into a space, then percent-decodes.
    static RouteParams parseQuery(const QString &query);

private:
    std::vector<std::pair<QString, RouteHandler>> m_routes;
    RouteHandler m_notFound;
};

} // namespace orvel
