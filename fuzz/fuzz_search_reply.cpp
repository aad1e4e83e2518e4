// Search API reply bodies: only the two decoding failures may come out.

#include "fuzz_support.h"

#include "search/api/search.h"

using namespace orvel;
using namespace orvel::search_api;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::allowing<JsonDecodeException, JsonDeserializationException>([&] {
        const Search s = decodeSearchReply(fuzz::view(data, size));
        for (const Album &a : s.albums) {
            if (a.name.isNull())
                fuzz::broken("an album without a name was accepted");
        }
    });
    return 0;
}
