#pragma once

#include "quick/listening_shelf_model.h"

namespace orvel {

// "收听历史": every play, newest first, a page at a time; `section` heads
// each day ("今天", "昨天", "3月14日").
// The base is named in full, so the QML type information knows it.
class ListeningHistory : public orvel::ListeningShelfModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    // Older plays than those shown exist.
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY canLoadMoreChanged)
public:
    explicit ListeningHistory(QObject *parent = nullptr) : ListeningShelfModel(parent) {}

    [[nodiscard]] int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    [[nodiscard]] bool canLoadMore() const { return m_canLoadMore; }

    // The next page of older plays.
    Q_INVOKABLE void loadMore();
    // "清除历史" (after the listener confirmed it): every play goes; the
    // items' progress stays.
    Q_INVOKABLE bool clear();

signals:
    void pageSizeChanged();
    void canLoadMoreChanged();

protected:
    [[nodiscard]] std::vector<Row> query(const LibraryStore &store) override;

private:
    int m_pageSize = 50;
    int m_pages = 1;
    bool m_canLoadMore = false;
};

} // namespace orvel
