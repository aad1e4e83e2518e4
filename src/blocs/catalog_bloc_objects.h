#pragma once

#include "album_bloc.h"
#include "album_category_bloc.h"
#include "artist_bloc.h"
#include "artist_category_bloc.h"
#include "artist_past_bloc.h"
#include "bible_book_bloc.h"
#include "bible_chapter_bloc.h"
#include "bible_verse_bloc.h"
#include "platform/bloc_object.h"
#include "song_bloc.h"

#include <QVariant>
#include <QVariantList>

namespace orvel {

// QML face of a catalogue container that a page makes for itself: `kind` names
// the state, `items` holds the loaded records as maps (empty in every other
// state). The container is closed when the page drops the object.
class CatalogBlocObject : public BlocObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ items NOTIFY stateChanged)
public:
    ~CatalogBlocObject() override;
    [[nodiscard]] QVariantList items() const { return m_items; }

protected:
    CatalogBlocObject(std::shared_ptr<BlocBase> bloc, QObject *parent);
    QVariantList m_items;
};

class AlbumBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit AlbumBlocObject(QObject *parent = nullptr);
    explicit AlbumBlocObject(std::shared_ptr<AlbumBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(qint64 categoryId);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<AlbumBloc> m_bloc;
};

class AlbumCategoryBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit AlbumCategoryBlocObject(QObject *parent = nullptr);
    explicit AlbumCategoryBlocObject(std::shared_ptr<AlbumCategoryBloc> bloc, QObject *parent = nullptr);
    // A list of category ids; entries that are not whole numbers are skipped.
    Q_INVOKABLE void fetch(const QVariantList &categoryIds);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<AlbumCategoryBloc> m_bloc;
};

class ArtistCategoryBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit ArtistCategoryBlocObject(QObject *parent = nullptr);
    explicit ArtistCategoryBlocObject(std::shared_ptr<ArtistCategoryBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch();

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<ArtistCategoryBloc> m_bloc;
};

class ArtistBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit ArtistBlocObject(QObject *parent = nullptr);
    explicit ArtistBlocObject(std::shared_ptr<ArtistBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(qint64 categoryId);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<ArtistBloc> m_bloc;
};

class ArtistPastBlocObject : public CatalogBlocObject {
    Q_OBJECT
    // The category every past album's page shows; null when there is none.
    Q_PROPERTY(QVariant albumCategory READ albumCategory NOTIFY stateChanged)
public:
    explicit ArtistPastBlocObject(QObject *parent = nullptr);
    explicit ArtistPastBlocObject(std::shared_ptr<ArtistPastBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(const QString &shortName);
    [[nodiscard]] QVariant albumCategory() const { return m_albumCategory; }

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<ArtistPastBloc> m_bloc;
    QVariant m_albumCategory;
};

class BibleBookBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit BibleBookBlocObject(QObject *parent = nullptr);
    explicit BibleBookBlocObject(std::shared_ptr<BibleBookBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(bool newFlag);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<BibleBookBloc> m_bloc;
};

class BibleChapterBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit BibleChapterBlocObject(QObject *parent = nullptr);
    explicit BibleChapterBlocObject(std::shared_ptr<BibleChapterBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(qint64 bookId);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<BibleChapterBloc> m_bloc;
};

class BibleVerseBlocObject : public CatalogBlocObject {
    Q_OBJECT
public:
    explicit BibleVerseBlocObject(QObject *parent = nullptr);
    explicit BibleVerseBlocObject(std::shared_ptr<BibleVerseBloc> bloc, QObject *parent = nullptr);
    Q_INVOKABLE void fetch(qint64 bookId, qint64 chapterId);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<BibleVerseBloc> m_bloc;
};

// The song container: `items` holds the songs of SongLoaded and of
// BibleSongPlayed; `artist` the artist a short-name request found; `album`,
// `albumCategory` and `index` the rest of a Bible hand-off.
class SongBlocObject : public CatalogBlocObject {
    Q_OBJECT
    Q_PROPERTY(QVariant artist READ artist NOTIFY stateChanged)
    Q_PROPERTY(QVariant album READ album NOTIFY stateChanged)
    Q_PROPERTY(QVariant albumCategory READ albumCategory NOTIFY stateChanged)
    Q_PROPERTY(int index READ index NOTIFY stateChanged)
public:
    explicit SongBlocObject(QObject *parent = nullptr);
    explicit SongBlocObject(std::shared_ptr<SongBloc> bloc, QObject *parent = nullptr);
    // Keys as the request's fields: albumId, bookId, chapterId, bookType,
    // artist (a record map), artistShortName, loadDp, reversed, albumRemote.
    Q_INVOKABLE void fetch(const QVariantMap &request);

    [[nodiscard]] QVariant artist() const { return m_artist; }
    [[nodiscard]] QVariant album() const { return m_album; }
    [[nodiscard]] QVariant albumCategory() const { return m_albumCategory; }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const std::shared_ptr<SongBloc> &songBloc() const { return m_bloc; }

    // The request a QML map describes (exposed for tests).
    [[nodiscard]] static FetchSong requestFromMap(const QVariantMap &request);

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<SongBloc> m_bloc;
    QVariant m_artist;
    QVariant m_album;
    QVariant m_albumCategory;
    int m_index = -1;
};

} // namespace orvel
