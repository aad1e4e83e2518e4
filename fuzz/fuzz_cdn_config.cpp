// The configuration and version documents as a configuration host sends
// them, and the stored configuration-host pool: decoded, rotated once,
// written back and decoded again, which must give the same pool.

#include "fuzz_support.h"

#include "repositories/cdn_config_data_provider.h"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    fuzz::allowing<JsonError>([&] { (void)CdnConfigDataProvider::decodeVersionDocument(body); });
    fuzz::allowing<JsonError>([&] { (void)CdnConfigDataProvider::decodeConfigDocument(body); });

    // The pool is stored as text; invalid UTF-8 is what a damaged file gives.
    const QString stored = QString::fromUtf8(body);
    fuzz::allowing<JsonError>([&] {
        std::vector<CdnVersionUrl> pool = CdnConfigDataProvider::parseCdnVersionUrl(stored);
        const std::optional<QString> current =
            pool.empty() ? std::nullopt : std::optional<QString>(pool.front().url);
        const std::optional<QString> next = CdnConfigDataProvider::countFailureAndChoose(pool, current);
        if (next && current && *next == *current)
            fuzz::broken("the failed host was chosen again");
        const QString written = CdnConfigDataProvider::encodeCdnVersionUrls(pool);
        if (CdnConfigDataProvider::parseCdnVersionUrl(written) != pool)
            fuzz::broken("the written pool does not read back the same");
    });
    return 0;
}
