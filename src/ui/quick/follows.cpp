/*
 * Exposes the followed presenters and albums to QML as a list model, and as the singleton used to
 * follow, unfollow and open them. Nothing is read until the listening library reports it is
 * available; libraryOpened then creates the store and the checker, whose new-episode signals
 * reload the rows. Every reload resets the model, bumps revision and emits changed. A request to
 * start checking made before the store exists is remembered and carried out when the store opens.
 */
#include "follows.h"

#include "app/my_app.h"
#include "follow/follow_checker.h"
#include "playback/listening_library.h"
#include "quick/catalog_list_model.h"
#include "quick/navigator.h"

#include <QQmlEngine>

namespace orvel {

namespace {

// The first Follows constructed. create() hands it to QML so that the engine and C++ share one
// object.
Follows *g_instance = nullptr;

// A page's record as a followed item (no count), or nullopt for anything else.
std::optional<FollowedItem> itemOf(const QVariant &record)
{
    // Only Artist and Album records can be followed. The item built here carries no new-episode
    // count.
    FollowedItem item;
    if (record.metaType() == QMetaType::fromType<Artist>())
        item.record = record.value<Artist>();
    else if (record.metaType() == QMetaType::fromType<Album>())
        item.record = record.value<Album>();
    else
        return std::nullopt;
    return item;
}

} // namespace

Follows::Follows(ListeningLibrary *library, QObject *parent) : QAbstractListModel(parent), m_library(library)
{
    // Later instances leave the first one registered, and the destructor clears the pointer only
    // when it is this instance.
    if (!g_instance)
        g_instance = this;
    if (m_library) {
        connect(m_library, &ListeningLibrary::availableChanged, this, &Follows::libraryOpened);
        // Also called at once, in case the library was already open before the connection was
        // made.
        libraryOpened();
    }
}

Follows::~Follows()
{
    if (g_instance == this)
        g_instance = nullptr;
}

Follows *Follows::instance()
{
    return g_instance;
}

Follows *Follows::create(QQmlEngine *, QJSEngine *engine)
{
    // Without the application's own (a Quick test): one over the root's library.
    Follows *follows = g_instance;
    // With no instance yet, one is made with the engine as its parent. It uses the application's
    // library when there is an application; otherwise it has no library and never becomes
    // available.
    if (!follows)
        follows = new Follows(MyApp::instance() ? MyApp::instance()->library() : nullptr, engine);
    // C++ ownership keeps the JavaScript engine from deleting the shared instance.
    engine->setObjectOwnership(follows, QJSEngine::CppOwnership);
    return follows;
}

void Follows::libraryOpened()
{
    // Runs only once: later availableChanged signals find m_store already set and return.
    if (m_store || !m_library || !m_library->available())
        return;
    m_store = std::make_unique<FollowStore>(*m_library->store());
    m_checker = std::make_unique<FollowChecker>(*m_store);
    // Queued: the checker hands out a round's episodes one after another.
    connect(m_checker.get(), &FollowChecker::newEpisode, this, &Follows::reload, Qt::QueuedConnection);
    reload();
    if (m_checking)
        startChecking();
    emit availableChanged();
}

void Follows::startChecking()
{
    m_checking = true;
    // Before the store exists only the flag is set, and libraryOpened starts the checker later.
    if (!m_checker)
        return;
    m_checker->watchSystemNetwork();
    m_checker->start();
}

void Follows::reload()
{
    const int before = count();
    beginResetModel();
    m_rows = m_store ? m_store->follows() : std::vector<FollowedItem>();
    endResetModel();
    // Bumped even when the rows look the same, so that isFollowing bindings are read again.
    ++m_revision;
    emit changed();
    if (count() != before)
        emit countChanged();
}

int Follows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant Follows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const FollowedItem &item = m_rows[size_t(index.row())];
    switch (role) {
    case NameRole:
        return item.name();
    case KindRole:
        return FollowStore::kindName(item.kind());
    case ItemIdRole:
        return item.id();
    case PictureRole:
        // A presenter's avatar, as the presenter cells show it.
        if (const auto *artist = std::get_if<Artist>(&item.record); artist && artist->artMedium)
            return artist->shortName + QStringLiteral(".png");
        return QString();
    case NewEpisodesRole:
        return item.newEpisodes;
    case RecordRole:
        // Hands back whichever record type the variant holds, wrapped as an opaque QVariant.
        return std::visit([](const auto &r) { return QVariant::fromValue(r); }, item.record);
    default:
        return {};
    }
}

QHash<int, QByteArray> Follows::roleNames() const
{
    return {{NameRole, "name"},
            {KindRole, "kind"},
            {ItemIdRole, "itemId"},
            {PictureRole, "picture"},
            {NewEpisodesRole, "newEpisodes"},
            {RecordRole, "record"}};
}

bool Follows::canFollow(const QVariant &record) const
{
    const auto item = itemOf(record);
    return item && FollowChecker::checks(*item);
}

bool Follows::isFollowing(const QVariant &record) const
{
    const auto item = itemOf(record);
    return m_store && item && m_store->isFollowing(item->kind(), item->id());
}

bool Follows::setFollowing(const QVariant &record, bool follow, CatalogListModel *shown)
{
    const auto item = itemOf(record);
    // Returns false when there is no store, when the record is neither an artist nor an album, or
    // when asked to follow an item the checker would not check.
    if (!m_store || !item || (follow && !FollowChecker::checks(*item)))
        return false;
    if (follow == m_store->isFollowing(item->kind(), item->id()))
        return false;
    bool done = false;
    if (!follow) {
        done = m_store->unfollow(item->kind(), item->id());
    } else {
        // A list still loading (or failed) says nothing of what is there.
        std::optional<std::vector<Song>> listNow;
        // Only a loaded list passes its songs, so they count as already known. Otherwise listNow
        // stays nullopt.
        if (shown && shown->status() == CatalogListModel::Status::Loaded)
            listNow = shown->songs();
        done = std::visit([&](const auto &r) { return m_store->follow(r, listNow); }, item->record);
    }
    if (done)
        reload();
    return done;
}

void Follows::seen(const QVariant &record, CatalogListModel *shown)
{
    const auto item = itemOf(record);
    // Only a loaded list marks episodes as seen; in every other case the item's new count stays.
    if (!m_store || !item || !shown || shown->status() != CatalogListModel::Status::Loaded)
        return;
    const auto followed = m_store->followed(item->kind(), item->id());
    if (!followed)
        return;
    // Reloads only when markOpened reports a change and there were new episodes to clear, since a
    // count already at 0 needs no redraw.
    if (m_store->markOpened(item->kind(), item->id(), shown->songs()) && followed->newEpisodes > 0)
        reload();
}

int Follows::rowOfEpisode(CatalogListModel *list, const QString &episode) const
{
    // Returns the index of the first song whose episode key matches. No list or an empty key gives
    // -1.
    if (!list || episode.isEmpty())
        return -1;
    const std::vector<Song> songs = list->songs();
    for (size_t i = 0; i < songs.size(); ++i)
        if (FollowStore::episodeKey(songs[i]) == episode)
            return int(i);
    return -1;
}

void Follows::open(int row)
{
    if (row >= 0 && row < count())
        showPage(m_rows[size_t(row)], QString());
}

bool Follows::unfollow(int row)
{
    if (!m_store || row < 0 || row >= count())
        return false;
    const FollowedItem &item = m_rows[size_t(row)];
    if (!m_store->unfollow(item.kind(), item.id()))
        return false;
    reload();
    return true;
}

void Follows::openEpisode(const FollowedItem &item, const Song &episode)
{
    showPage(item, FollowStore::episodeKey(episode));
}

void Follows::showPage(const FollowedItem &item, const QString &episode)
{
    MyApp *app = MyApp::instance();
    if (!app)
        return;
    // open() passes an empty key, while openEpisode passes the episode's key.
    QVariantMap inputs{{QStringLiteral("focusEpisode"), episode}};
    if (const auto *artist = std::get_if<Artist>(&item.record)) {
        inputs.insert(QStringLiteral("artist"), QVariant::fromValue(*artist));
        app->navigator()->show(Page::ArtistDetail, inputs);
    } else {
        // Any record that is not an Artist is read as an Album.
        inputs.insert(QStringLiteral("album"), QVariant::fromValue(std::get<Album>(item.record)));
        app->navigator()->show(Page::AlbumDetail, inputs);
    }
}

} // namespace orvel
