#pragma once

#include "library/listening_record.h"

#include <QString>

namespace orvel {

// What the listener's library says about an item, in words and shares.

// "已听 3:20 / 20:00" for a started item ("已听 3:20" while its length is not
// known), "已听完" for a played one, "" for one never heard.
[[nodiscard]] QString listeningDescription(const ListeningState &state);
// How much of the item was heard, 0 to 1 (1 once played).
[[nodiscard]] double listeningProgress(const ListeningState &state);

// A library entry's two lines: the song's title (its album title, or its
// presenter and date when it has none), and where it came from (the
// presenter, or the album).
[[nodiscard]] QString entryTitle(const Song &song);
[[nodiscard]] QString entrySubtitle(const ListenedItem &item);

} // namespace orvel
