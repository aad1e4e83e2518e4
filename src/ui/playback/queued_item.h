#pragma once

#include "library/listening_record.h"

#include <optional>

namespace orvel {

// One item of the queue as it was queued: the song, where it came from, and
// the key its listening record has (none for the live channel).
struct QueuedItem {
    ListenedItem item;
    std::optional<ListeningKey> key;
};

} // namespace orvel
