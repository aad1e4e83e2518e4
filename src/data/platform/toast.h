#pragma once

#include <QString>
#include <functional>

namespace orvel {

// Shows a toast: its text and how long, in milliseconds. Operations that tell the
// user something take one, so they never reach for the window themselves.
using ToastFn = std::function<void(const QString &text, int durationMs)>;

} // namespace orvel
