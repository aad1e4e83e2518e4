/*
 * Connects a SearchBloc to QML. Search terms go in as SearchTermChanged events, and each new bloc
 * state arrives in onState, which fills the artist and album models from the result and updates
 * the status. On request, rows are turned back into catalogue Artist and Album records, converted
 * from the search record each time.
 */
#include "search_results.h"

#include "config/global_cdn_config.h"
#include "models/record_fields.h"
#include "platform/console.h"


namespace orvel {

namespace {

SearchResults::Status statusOf(SearchStatus status)
{
    switch (status) {
    case SearchStatus::initial:
        return SearchResults::Status::Empty;
    case SearchStatus::loading:
        return SearchResults::Status::Loading;
    case SearchStatus::success:
        return SearchResults::Status::Loaded;
    case SearchStatus::failure:
        return SearchResults::Status::Error;
    }
    // Reached only for a value outside the four cases, which then reads as an error.
    return SearchResults::Status::Error;
}

} // namespace

// The status starts from the bloc's current state, so a bloc already past initial shows that
// status at once.
SearchResults::SearchResults(std::shared_ptr<SearchBloc> bloc, QObject *parent)
    : BlocObject(bloc, parent), m_bloc(std::move(bloc)), m_status(statusOf(m_bloc->state()->status)), m_artists(this),
      m_albums(this)
{
}

SearchResults::~SearchResults()
{
    // The page is gone: a reply still on its way goes nowhere.
    m_bloc->close();
}

void SearchResults::search(const QString &term)
{
    m_bloc->add(SearchTermChanged{term});
}

std::optional<Artist> SearchResults::artistAt(int row) const
{
    const auto &artists = m_artists.artists();
    if (row < 0 || size_t(row) >= artists.size())
        return std::nullopt;
    return Artist::fromApiModel(artists[size_t(row)]);
}

std::optional<Album> SearchResults::albumAt(int row) const
{
    const auto &albums = m_albums.albums();
    if (row < 0 || size_t(row) >= albums.size())
        return std::nullopt;
    return Album::fromApiModel(albums[size_t(row)]);
}

QVariant SearchResults::albumRecord(int row) const
{
    const std::optional<Album> album = albumAt(row);
    return album ? QVariant::fromValue(*album) : QVariant();
}

QVariant SearchResults::artistRecord(int row) const
{
    const std::optional<Artist> artist = artistAt(row);
    return artist ? QVariant::fromValue(*artist) : QVariant();
}

QString SearchResults::artistAvatar(int row) const
{
    const std::optional<Artist> artist = artistAt(row);
    if (!artist || !artist->artMedium)
        return QString();
    return QStringLiteral("https://") + GlobalCdnConfig::values().img + QLatin1Char('/') + artist->shortName +
           QStringLiteral(".png");
}

void SearchResults::onState(const BlocBase::StatePtr &state)
{
    // The cast assumes the bloc only ever emits SearchState.
    const auto &search = static_cast<const SearchState &>(*state);
    // Rows show only a result; every other state shows none.
    if (search.result) {
        console(QStringLiteral("artists.length: ") + QString::number(search.result->artists.size()));
        for (size_t i = 0; i < search.result->artists.size(); ++i)
            console(QStringLiteral("index: ") + QString::number(i));
        console(QStringLiteral("albums.length: ") + QString::number(search.result->albums.size()));
        // Every result resets both models, even when it equals the previous one.
        m_artists.setArtists(search.result->artists);
        m_albums.setAlbums(search.result->albums);
    } else {
        // Models that are already empty are left alone, so no needless reset reaches the views.
        if (!m_artists.artists().empty())
            m_artists.setArtists({});
        if (!m_albums.albums().empty())
            m_albums.setAlbums({});
    }
    const Status status = statusOf(search.status);
    // statusChanged fires only on a change, so repeated loading states stay silent.
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
}

} // namespace orvel
