#pragma once

#include "bible/bible_text_match.h"
#include "library/download_index.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace orvel {

class LibraryStore;
class SongModel;

// "已下载": the stored downloads whose file is there (read again at every
// refresh, so a file removed outside the application is gone and one moved
// back is listed again), sorted and filtered, with each item's listening
// progress, a selection, the delete and the folder.
class OfflineLibrary : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's one offline library is MyApp.offlineLibrary")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // False while the library file is not open (before the first frame, or a
    // run whose file could not be opened): nothing is listed or kept.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    // Matched against title, presenter and album, case-insensitively.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // Every listed file, the filter aside.
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(QString totalSizeText READ totalSizeText NOTIFY totalSizeChanged)
public:
    enum class SortOrder { ByDate, ByTitle };
    Q_ENUM(SortOrder)

    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,     // the presenter, or the album when there is none
        SizeRole,         // bytes
        SizeTextRole,     // "12.5 MB"
        DownloadedMsRole,
        DateTextRole,     // "2026-03-15", local time
        ProgressRole,     // 0..1 of the item heard; 0 when never started or its length unknown
        PositionMsRole,
        DurationMsRole,   // 0 when not known
        PlayedRole,
        SelectedRole,
        PathRole,
    };

    static inline const QString kUntitled = QStringLiteral("未命名");

    explicit OfflineLibrary(QObject *parent = nullptr);

    // The library file the index lives in (null: none); lists it again.
    void setStore(LibraryStore *store);
    // Where playFrom puts its queue.
    void setQueue(SongModel *queue);
    // Brings the filter and the texts to one script before they are compared
    // (Simplified and Traditional); the identity until one is plugged in.
    void setNormalizer(TextNormalizer normalize);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_visible.size()); }
    [[nodiscard]] bool available() const;
    [[nodiscard]] SortOrder sortOrder() const { return m_sort; }
    void setSortOrder(SortOrder order);
    [[nodiscard]] QString filterText() const { return m_filter; }
    void setFilterText(const QString &text);
    [[nodiscard]] int selectedCount() const { return int(m_selected.size()); }
    [[nodiscard]] qint64 totalSize() const;
    [[nodiscard]] QString totalSizeText() const;

    // Reads the index again: which files are there, and every progress. The
    // page calls it whenever it is shown.
    Q_INVOKABLE void refresh();

    // Keeps a completed download (Downloads::stored) and lists it.
    bool add(const DownloadEntry &entry);

    Q_INVOKABLE void setSelected(int row, bool selected);
    // Every row the filter shows.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();

    // "删除 3 个文件，释放 152.0 MB？" for the selection, or for one row;
    // "" when there is nothing to delete.
    Q_INVOKABLE QString deleteSelectedText() const;
    Q_INVOKABLE QString deleteRowText(int row) const;
    // Removes the files and their rows; returns how many went. A file that
    // cannot be removed stays listed.
    Q_INVOKABLE int deleteSelected();
    Q_INVOKABLE int deleteRow(int row);

    // "打开所在文件夹": the row's folder in the desktop's file manager. Only
    // a local folder that is there; false otherwise.
    Q_INVOKABLE bool openFolder(int row) const;

    // The queue becomes the row's list as far as it is downloaded: the stored
    // items of its album (or presenter) in that list's order, at this row;
    // an item of no list is a queue of one. The page then opens the play
    // page, as a song row does. False for a row that is not there.
    Q_INVOKABLE bool playFrom(int row);

    // The complete local copy of a song to play instead of its address.
    [[nodiscard]] std::optional<QString> localCopy(const Song &song) const;

signals:
    void countChanged();
    void availableChanged();
    void sortOrderChanged();
    void filterTextChanged();
    void selectionChanged();
    void totalSizeChanged();

private:
    struct Item {
        DownloadEntry entry;
        ListeningState state; // zero when the item has no record
        QString title;
        QString subtitle;
        QString matchText; // normalised and folded
    };

    void rebuild();
    [[nodiscard]] QStringList pathsOf(const std::vector<const Item *> &items) const;
    [[nodiscard]] std::vector<const Item *> selectedItems() const;
    [[nodiscard]] QString deleteText(const std::vector<const Item *> &items) const;
    int deletePaths(const QStringList &paths);
    [[nodiscard]] QString folded(const QString &text) const;
    [[nodiscard]] QString matchTextOf(const Item &item) const;
    [[nodiscard]] const Item *itemAt(int row) const;

    LibraryStore *m_store = nullptr;
    QPointer<SongModel> m_queue;
    TextNormalizer m_normalize;
    std::vector<Item> m_items;        // every listed file, newest first
    std::vector<const Item *> m_visible; // filtered and sorted
    QSet<QString> m_selected;         // paths
    SortOrder m_sort = SortOrder::ByDate;
    QString m_filter;
    bool m_wasAvailable = false;
};

} // namespace orvel
