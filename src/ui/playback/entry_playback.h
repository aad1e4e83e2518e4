#pragma once

#include "library/listening_record.h"

#include <QPointer>

#include <QCoroTask>

namespace orvel {

class SongModel;

// Plays a library entry again as if it had been started from its page: an
// album's item with the album's episodes (loaded as the album page loads them)
// and the album and category as the queue's context; a presenter's item with
// the presenter's list; a Bible chapter through the Bible hand-off in its
// edition; an item of no list alone. The item begins where its record left it.
// An item its list no longer holds plays alone, in its context.
//
enum class EntryOutcome {
    Playing,
    NotLoaded,  // its list could not be loaded: the queue is as it was
    Superseded, // a later call came first: the later one wins
};

// Throws when the player refuses the item.
[[nodiscard]] QCoro::Task<EntryOutcome> playEntry(QPointer<SongModel> model, LibraryEntry entry);

} // namespace orvel
