/*
 * Holds one process-wide CdnBases, which is first filled from HostConfig::current and later reset
 * from it.
 */
#include "global_cdn_config.h"

#include "host_config.h"

namespace orvel {

CdnBases CdnBases::defaults()
{
    return HostConfig::current();
}

const std::array<CdnField, 17> &cdnFields()
{
// Each ORVEL_CDN_BASES entry becomes a CdnField with a member pointer, the field's name as text
// and its preference key. The other arguments go unused here.
#define ORVEL_CDN_FIELD(field, prefKey, builtIn, rolePath, storeAt) CdnField{&CdnBases::field, #field, prefKey},
    static const std::array<CdnField, 17> fields{{ORVEL_CDN_BASES(ORVEL_CDN_FIELD)}};
#undef ORVEL_CDN_FIELD
    return fields;
}

CdnBases &GlobalCdnConfig::values()
{
    static CdnBases bases = CdnBases::defaults();
    return bases;
}

void GlobalCdnConfig::reset()
{
    values() = CdnBases::defaults();
}

} // namespace orvel
