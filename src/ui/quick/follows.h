#pragma once

#include "follow/follow_store.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace orvel {

class CatalogListModel;
class FollowChecker;
class ListeningLibrary;

// "关注" for QML: the followed presenters and albums as rows (the most recently
// followed first, each with its episodes new since the listener last opened
// it), following and unfollowing from a page, and the checker that reads
// their lists while the application runs. Nothing is read before the
// listener's library opens (after the first frame).
class Follows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // False until the library is open.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Grows at every change of what is followed: bindings that ask
    // isFollowing() read it, so they are asked again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        KindRole,        // "presenter" or "album"
        ItemIdRole,
        PictureRole,     // a presenter's avatar picture name; "" when none
        NewEpisodesRole, // new since the listener last opened it
        RecordRole,      // the record (opaque), for its page
    };
    Q_ENUM(Role)

    explicit Follows(ListeningLibrary *library, QObject *parent = nullptr);
    ~Follows() override;

    // The application's one instance (made by main), for QML's singleton.
    static Follows *instance();
    static Follows *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] bool available() const { return m_store != nullptr; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] int revision() const { return m_revision; }
    // Null until the library is open.
    [[nodiscard]] FollowStore *store() const { return m_store.get(); }
    // Made with the store; null before.
    [[nodiscard]] FollowChecker *checker() const { return m_checker.get(); }
    // The checker's rounds, following the system's network state, from the
    // moment the store opens (at once when it is open).
    void startChecking();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Whether a presenter or album record (opaque) can be followed: not the
    // live channel nor the shipped list, which never gain episodes.
    Q_INVOKABLE bool canFollow(const QVariant &record) const;
    Q_INVOKABLE bool isFollowing(const QVariant &record) const;
    // Follows or unfollows; `shown` is the list its page shows, whose episodes
    // are then known (none of them is new). False when nothing changed.
    Q_INVOKABLE bool setFollowing(const QVariant &record, bool follow, orvel::CatalogListModel *shown = nullptr);
    // The listener sees the item's list: none of it counts as new any more.
    Q_INVOKABLE void seen(const QVariant &record, orvel::CatalogListModel *shown);
    // The row of an episode (as an announcement names it) in a list; -1 when absent.
    Q_INVOKABLE int rowOfEpisode(orvel::CatalogListModel *list, const QString &episode) const;
    // Opens a row's page.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE bool unfollow(int row);

    // Opens the item's page at the episode (a click on its announcement).
    void openEpisode(const FollowedItem &item, const Song &episode);

signals:
    void availableChanged();
    void countChanged();
    void changed();

private:
    void libraryOpened();
    void reload();
    void showPage(const FollowedItem &item, const QString &episode);

    QPointer<ListeningLibrary> m_library;
    std::unique_ptr<FollowStore> m_store;
    std::unique_ptr<FollowChecker> m_checker;
    std::vector<FollowedItem> m_rows;
    int m_revision = 0;
    bool m_checking = false;
};

} // namespace orvel
