#pragma once

#include "config/global_cdn_config.h"

#include <QString>
#include <optional>

namespace orvel {

// The page name of a link given on the command line: a page name as it is
// ("/album?album=..."), or a web-application link as the application shares it
// ("https://" + webAppUrl + "/#/album?album=..."). Anything else gives nullopt.
// Whether the page itself can be opened is the route table's business.
[[nodiscard]] std::optional<QString> pageNameFromLink(const QString &link,
                                                      const CdnBases &bases = GlobalCdnConfig::values());

} // namespace orvel
