// A library export as the import reads it: refused with its declared error,
// or taken, and then written out and read back to the same records.

#include "fuzz_support.h"

#include "library/library_archive.h"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qint64 now = fuzz::fixedNow().toMSecsSinceEpoch();
    fuzz::allowing<LibraryImportError>([&] {
        const LibraryArchive archive = LibraryArchive::decode(fuzz::bytes(data, size), now);
        const LibraryArchive again = LibraryArchive::decode(archive.encode(now), now);
        if (again.items.size() != archive.items.size() || again.history.size() != archive.history.size())
            fuzz::broken("an export read back lost records");
        for (size_t i = 0; i < archive.items.size(); ++i) {
            const LibraryEntry &a = archive.items[i];
            const LibraryEntry &b = again.items[i];
            if (!(a.key == b.key) || !(a.item == b.item) || !(a.record == b.record))
                fuzz::broken("an export read back changed a record");
            if (!a.key.names(a.item.song))
                fuzz::broken("an item was taken under another item's key");
            if (a.record.state.positionMs < 0 || a.record.state.positionMs > a.record.state.durationMs)
                fuzz::broken("a position outside its item was taken");
        }
    });
    return 0;
}
