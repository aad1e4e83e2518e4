#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace orvel {

namespace Pages {
Q_NAMESPACE
// Every page the window's page stack shows. Routes and pages name pages by
// these; which QML component draws each is the UI's business.
enum class Page {
    None, // no page: an unknown name, or a handler that failed
    Empty, // the zero-size page an unknown name opens
    Splash,
    Home,
    Demo,
    Play,
    NowPlayingList,
    SongText,
    Search,
    AlbumDetail,
    AlbumCategoryDetail,
    ArtistDetail,
    ArtistPast,
    BibleChapters,
    BibleVerses,
    Downloaded, // "已下载"
    Settings,
    ContinueListening,
    ListeningHistory,
    Follows,
};
Q_ENUM_NS(Page)
} // namespace Pages
using Pages::Page;

using RouteParams = QMap<QString, QStringList>;

// Where a page name leads: the page and its inputs. `error` says why no page
// opens when resolving failed (a malformed parameter); it is empty otherwise.
struct RoutePage {
    Q_GADGET
    Q_PROPERTY(orvel::Pages::Page page MEMBER page)
    Q_PROPERTY(QVariantMap properties MEMBER properties)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool opens READ opens)
public:
    RoutePage(Page page = Page::None, QVariantMap properties = {})
        : page(page), properties(std::move(properties))
    {
    }

    Page page;
    QVariantMap properties;
    QString error;

    [[nodiscard]] bool opens() const { return page != Page::None; }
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
