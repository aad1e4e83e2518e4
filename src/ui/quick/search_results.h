#pragma once

#include "models/album.h"
#include "models/artist.h"
#include "quick/bloc_object.h"
#include "quick/search_album_model.h"
#include "quick/search_artist_model.h"
#include "search/search_bloc.h"

#include <QObject>
#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>

namespace orvel {

// QML face of one search page: owns its SearchBloc (closed with it), shows the
// current status, and the latest result's artists and albums as list models.
// Rows go back to C++ by index and come out as the catalogue records to open.
class SearchResults : public BlocObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MyApp.newSearch()")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(orvel::SearchArtistModel *artists READ artists CONSTANT)
    Q_PROPERTY(orvel::SearchAlbumModel *albums READ albums CONSTANT)
public:
    enum class Status { Empty, Loading, Loaded, Error };
    Q_ENUM(Status)

    // A page's search gets its container from the app root (MyApp.newSearch()).
    explicit SearchResults(std::shared_ptr<SearchBloc> bloc, QObject *parent = nullptr);
    ~SearchResults() override;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] SearchArtistModel *artists() { return &m_artists; }
    [[nodiscard]] SearchAlbumModel *albums() { return &m_albums; }

    // Every change of the search field's text.
    Q_INVOKABLE void search(const QString &term);

    // For QML: the album record a card opens (null outside the rows).
    Q_INVOKABLE QVariant albumRecord(int row) const;
    // The presenter record (converted, `cbox` kept) for a presenter cell; null outside the rows.
    Q_INVOKABLE QVariant artistRecord(int row) const;
    // The presenter's avatar address (image base + short name), "" without `artMedium`.
    Q_INVOKABLE QString artistAvatar(int row) const;
    // The page is closing: a reply still on its way goes nowhere.
    Q_INVOKABLE void close() { m_bloc->close(); }

    // The catalogue records a tap on a row opens; nullopt outside the rows.
    [[nodiscard]] std::optional<Artist> artistAt(int row) const;
    [[nodiscard]] std::optional<Album> albumAt(int row) const;

signals:
    // Only when the status differs from the previous one.
    void statusChanged();

protected:
    void onState(const BlocBase::StatePtr &state) override;

private:
    std::shared_ptr<SearchBloc> m_bloc;
    Status m_status = Status::Empty;
    SearchArtistModel m_artists;
    SearchAlbumModel m_albums;
};

} // namespace orvel
