/*
 * Helpers that put a listening state into words and a share from 0 to 1, and that pick a library
 * entry's title and subtitle from the first non-empty field of the song or its context.
 */
#include "listening_text.h"

#include "playback/song_model.h"
#include "playback/player_controller.h"

#include <algorithm>

namespace orvel {

namespace {

QString clock(qint64 ms)
{
    return PlayerController::formatDuration(std::chrono::milliseconds(ms));
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString listeningDescription(const ListeningState &state)
{
    if (state.played)
        return QStringLiteral("已听完");
    // A played state takes precedence over its position.
    if (!isStarted(state))
        return {};
    QString text = QStringLiteral("已听 ") + clock(state.positionMs);
    // The length is appended only when it is known, that is, above 0.
    if (state.durationMs > 0)
        text += QStringLiteral(" / ") + clock(state.durationMs);
    return text;
}

double listeningProgress(const ListeningState &state)
{
    if (state.played)
        return 1.0;
    // When either value is unknown, the share is 0. Otherwise it is position over duration,
    // clamped so that a position past the end gives 1; for example, 200000 of 1200000 gives about
    // 0.167.
    if (state.durationMs <= 0 || state.positionMs <= 0)
        return 0.0;
    return std::clamp(double(state.positionMs) / double(state.durationMs), 0.0, 1.0);
}

QString entryTitle(const Song &song)
{
    if (nonEmpty(song.title))
        return *song.title;
    if (nonEmpty(song.albumtitle))
        return *song.albumtitle;
    // Presenter and date joined by "-"; with no date, the text ends with "-".
    if (nonEmpty(song.artistName))
        return *song.artistName + QLatin1Char('-') + song.time.value_or(QString());
    return song.title.value_or(QString());
}

QString entrySubtitle(const ListenedItem &item)
{
    // The page's artist, then its album, before the song's own fields.
    if (item.context.artist)
        return item.context.artist->name;
    if (item.context.album)
        return item.context.album->name;
    if (nonEmpty(item.song.artistName))
        return *item.song.artistName;
    return item.song.albumName.value_or(QString());
}

} // namespace orvel
