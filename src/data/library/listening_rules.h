#pragma once

#include <QtGlobal>
#include <optional>

namespace orvel {

// What the queue reports about the item it plays.
enum class ListeningEvent {
    Start,        // the item begins to play (not a resume after a pause): one play
    Progress,     // the periodic write while it plays
    Seek,         // the listener moved the position
    Pause,        // playback stops here for now
    Stop,         // quit, or another item takes its place
    End,          // it played to its end
    MarkPlayed,   // "标为已听"
    MarkUnplayed, // "标为未听"
};

// How far the listener got with one item. A played item keeps no position: it
// starts from the beginning when played again.
struct ListeningState {
    qint64 positionMs = 0;
    qint64 durationMs = 0; // 0 while not known
    bool played = false;

    bool operator==(const ListeningState &) const = default;
};

// The end zone: an item that stops inside its last 30 s or its last 2 %,
// whichever is shorter, counts as played.
[[nodiscard]] qint64 playedThresholdMs(qint64 durationMs);
[[nodiscard]] bool isInEndZone(qint64 positionMs, qint64 durationMs);

// The state after an event at `positionMs` of an item `durationMs` long (0 or
// less: not known; the stored duration is used then). nullopt when there is
// nothing to record: a position event for an item whose duration is still not
// known (a live stream never has one).
//
// - End, or Pause/Stop inside the end zone: played, position cleared.
// - Any position event past 0:00 outside the end zone: started at that
//   position, not played; so a finished item that the listener goes back into
//   (seeks, plays again) and leaves there is started again.
// - Progress/Seek inside the end zone: the position, while it still plays; a
//   played item stays played.
// - A position event at 0:00 leaves a played item played.
// - Start changes nothing but the duration (it is counted as a play).
// - MarkPlayed / MarkUnplayed set / clear played; both clear the position.
[[nodiscard]] std::optional<ListeningState> nextListeningState(const ListeningState &state, ListeningEvent event,
                                                               qint64 positionMs, qint64 durationMs);

// Where playing the item again begins: its position when started, 0 when played.
[[nodiscard]] qint64 resumePositionMs(const ListeningState &state);

// Started: heard past 0:00 and not played. Started items are the shelf
// "继续收听" and draw a progress bar.
[[nodiscard]] bool isStarted(const ListeningState &state);

// An event that means the listener heard the item (its last played time moves).
[[nodiscard]] bool isListeningEvent(ListeningEvent event);

} // namespace orvel
