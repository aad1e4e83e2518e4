/*
 * Reads the configuration document into CdnConfig through a table of member pointers, built once
 * from ORVEL_CDN_BASES and indexed by each base's store position.
 */
#include "cdn_config.h"

namespace orvel {

const std::array<CdnConfig::Member, 16> &CdnConfig::storeOrder()
{
    static const std::array<Member, 16> order = [] {
        std::array<Member, 16> out{};
// A base with a negative store position gets no slot, so it is never read.
#define ORVEL_CDN_STORE(field, prefKey, builtIn, rolePath, storeAt)                                     \
    if constexpr ((storeAt) >= 0)                                                                      \
        out[size_t(storeAt)] = Member{&CdnConfig::field, #field, prefKey};
        ORVEL_CDN_BASES(ORVEL_CDN_STORE)
#undef ORVEL_CDN_STORE
        return out;
    }();
    return order;
}

CdnConfig CdnConfig::fromJson(const JsonObject &json)
{
    CdnConfig c;
    for (const auto &m : storeOrder())
        c.*(m.member) = json.optionalText(m.key);
    return c;
}

} // namespace orvel
