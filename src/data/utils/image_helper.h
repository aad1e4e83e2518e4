#pragma once

#include <QString>

namespace orvel::ImageHelper {

// One of the nine shipped header pictures, "assets/r0.jpeg" to "assets/r8.jpeg",
// picked uniformly at random.
[[nodiscard]] QString randomAssetUrl();

} // namespace orvel::ImageHelper
