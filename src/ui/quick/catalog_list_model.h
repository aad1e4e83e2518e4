#pragma once

#include "models/record_fields.h"
#include "platform/bloc.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvel {

// Every catalogue list a screen shows: the screen picks the kind, sends one
// request with fetch(), and draws the status and the rows. The model makes its
// own state container and closes it when the screen drops the model. Rows are
// the records' fields as roles (one table per record); a row goes back to C++
// whole through record(row).
class CatalogListModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(CatalogList)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString stateKind READ stateKind NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Extra fields of some states: the album category of past albums and of a
    // Bible hand-off, the artist a short-name request found, the album and
    // queue index of a Bible hand-off. Records, opaque to QML; null when absent.
    Q_PROPERTY(QVariant category READ category NOTIFY extrasChanged)
    Q_PROPERTY(QVariant artist READ artist NOTIFY extrasChanged)
    Q_PROPERTY(QVariant album READ album NOTIFY extrasChanged)
    Q_PROPERTY(int songIndex READ songIndex NOTIFY extrasChanged)
public:
    enum class Kind { None, AlbumCategories, Albums, ArtistCategories, Artists, ArtistPasts,
                      BibleBooks, BibleChapters, BibleVerses, Songs };
    Q_ENUM(Kind)
    enum class Status { Empty, Loading, Loaded, Error };
    Q_ENUM(Status)

    explicit CatalogListModel(QObject *parent = nullptr);
    ~CatalogListModel() override;

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Choosing the kind makes the container; it can be chosen once.
    void setKind(Kind kind);
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString stateKind() const;
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QVariant category() const { return m_category; }
    [[nodiscard]] QVariant artist() const { return m_artist; }
    [[nodiscard]] QVariant album() const { return m_album; }
    [[nodiscard]] int songIndex() const { return m_index; }

    // Sends the container its request. Keys by kind:
    //   AlbumCategories: categoryIds (list of whole numbers; others skipped)
    //   Albums, Artists: categoryId;  ArtistCategories: none
    //   ArtistPasts: shortName;  BibleBooks: newFlag;  BibleChapters: bookId
    //   BibleVerses: bookId, chapterId
    //   Songs: albumId, bookId, chapterId, bookType, artist (a record from a
    //          list or a page), artistShortName, loadDp, reversed, albumRemote
    Q_INVOKABLE void fetch(const QVariantMap &request = {});
    // The record of a row, whole (a Song, an Album ...), for C++ and other pages.
    Q_INVOKABLE QVariant record(int row) const;
    // A row's fields by name, for the few places that read one row at a time.
    Q_INVOKABLE QVariantMap rowMap(int row) const;
    // Closes the container: whatever the request still delivers goes nowhere.
    Q_INVOKABLE void close();

    // The loaded songs (Songs kind); empty otherwise.
    [[nodiscard]] std::vector<Song> songs() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    struct Rows;

signals:
    void kindChanged();
    void statusChanged();
    void countChanged();
    void extrasChanged();

private:
    void onState(const BlocBase::StatePtr &state);

    Kind m_kind = Kind::None;
    Status m_status = Status::Empty;
    std::shared_ptr<BlocBase> m_bloc;
    int m_observer = 0;
    std::unique_ptr<Rows> m_rows;
    QVariant m_category;
    QVariant m_artist;
    QVariant m_album;
    int m_index = -1;
};

} // namespace orvel
