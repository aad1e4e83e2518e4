/*
 * Decides how an item's listening state moves with each queue event, and where the item resumes.
 * nextListeningState does the main work: it refreshes the duration and lets Start and the two
 * marks through without needing a length. For position events it uses the end zone from
 * playedThresholdMs and isInEndZone to choose between played, started and unchanged. The remaining
 * helpers only read a state.
 */
#include "listening_rules.h"

#include <algorithm>

namespace orvel {

namespace {

constexpr qint64 kEndZoneMaxMs = 30000;
constexpr qint64 kEndZonePercent = 2;

bool isPositionEvent(ListeningEvent event)
{
    switch (event) {
    case ListeningEvent::Progress:
    case ListeningEvent::Seek:
    case ListeningEvent::Pause:
    case ListeningEvent::Stop:
    case ListeningEvent::End:
        return true;
    case ListeningEvent::Start:
    case ListeningEvent::MarkPlayed:
    case ListeningEvent::MarkUnplayed:
        return false;
    }
    return false;
}

} // namespace

// Worked in hundredths: 60 000 ms gives 1 200, 150 ms gives 2 + 1 = 3, and 3 600 000 ms gives 72
// 000, which is capped to 30 000.
qint64 playedThresholdMs(qint64 durationMs)
{
    if (durationMs <= 0)
        return 0;
    // 2 % without overflowing for any duration a player may report.
    return std::min(kEndZoneMaxMs, durationMs / 100 * kEndZonePercent + durationMs % 100 * kEndZonePercent / 100);
}

bool isInEndZone(qint64 positionMs, qint64 durationMs)
{
    if (durationMs <= 0)
        return false;
    // The position is clamped first, so a position past the end leaves 0 ms. For example, in a 60
    // 000 ms item the threshold is 1 200 ms, so at 59 000 ms the 1 000 ms left is inside the zone.
    return durationMs - std::clamp<qint64>(positionMs, 0, durationMs) <= playedThresholdMs(durationMs);
}

std::optional<ListeningState> nextListeningState(const ListeningState &state, ListeningEvent event,
                                                 qint64 positionMs, qint64 durationMs)
{
    ListeningState next = state;
    // A known duration from the event replaces the stored one; otherwise the stored one stays, so
    // later events without a duration still work.
    if (durationMs > 0)
        next.durationMs = durationMs;

    switch (event) {
    case ListeningEvent::Start:
        return next;
    case ListeningEvent::MarkPlayed:
    case ListeningEvent::MarkUnplayed:
        next.played = event == ListeningEvent::MarkPlayed;
        next.positionMs = 0;
        return next;
    default:
        break;
    }
    Q_ASSERT(isPositionEvent(event));
    // Without any duration the end zone cannot be judged, so nothing is recorded.
    if (next.durationMs <= 0)
        return std::nullopt;

    const qint64 position = std::clamp<qint64>(positionMs, 0, next.durationMs);
    const bool stops = event == ListeningEvent::Pause || event == ListeningEvent::Stop;
    // End always finishes the item, while Pause or Stop finishes it only inside the end zone;
    // Progress or Seek there does not.
    if (event == ListeningEvent::End || (stops && isInEndZone(position, next.durationMs))) {
        next.played = true;
        next.positionMs = 0;
    } else if (position == 0) {
        next.positionMs = 0;
    } else if (isInEndZone(position, next.durationMs)) {
        // Still playing towards the end: the end or the stop there decides.
        if (!next.played)
            next.positionMs = position;
    } else {
        // Outside the end zone even a played item becomes started again at the new position.
        next.played = false;
        next.positionMs = position;
    }
    return next;
}

qint64 resumePositionMs(const ListeningState &state)
{
    return state.played ? 0 : state.positionMs;
}

bool isStarted(const ListeningState &state)
{
    return !state.played && state.positionMs > 0;
}

bool isListeningEvent(ListeningEvent event)
{
    // Start and every position event count; only the two marks do not.
    return event != ListeningEvent::MarkPlayed && event != ListeningEvent::MarkUnplayed;
}

} // namespace orvel
