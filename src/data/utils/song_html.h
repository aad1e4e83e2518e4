#pragma once

#include "config/global_cdn_config.h"
#include "models/song.h"

#include <QString>

#include <QCoroTask>

namespace orvel {

// Does the song have a web text page (its own, or its programme's)?
[[nodiscard]] bool hasSongHtml(const Song &song);
// The song's web text page on the `html` host, or "" when it has none.
[[nodiscard]] QString getHtmlUrl(const Song &song, const CdnBases &bases);
[[nodiscard]] QString getHtmlUrl(const Song &song);
// Opens the song's web text page outside the application.
QCoro::Task<> navigateHtmlView(Song song);

} // namespace orvel
