#pragma once

#include <chrono>
#include <optional>

namespace orvel {

// When a dropped download is tried again, and when it is given up: waits of
// 1, 2, 4 … up to 60 s between attempts, for up to 30 minutes without a byte.
struct RetryPolicy {
    std::chrono::milliseconds firstWait{1000};
    std::chrono::milliseconds longestWait{60000};
    // Counted from the last byte received (or the start), so a transfer that
    // keeps moving on a poor line is never given up.
    std::chrono::milliseconds giveUpAfter{std::chrono::minutes(30)};
    // An attempt that receives nothing for this long is dropped and tried again.
    std::chrono::milliseconds stallTimeout{60000};

    // The wait after the n-th failure in a row (n >= 1): firstWait doubled
    // each time, never more than longestWait.
    [[nodiscard]] std::chrono::milliseconds waitAfter(int failures) const;

    // The wait before the next attempt after `failures` failures in a row and
    // `outage` without a byte, or nullopt once the outage has reached
    // giveUpAfter. The last wait is shortened so the last attempt falls on
    // giveUpAfter, not past it.
    [[nodiscard]] std::optional<std::chrono::milliseconds> nextWait(int failures,
                                                                    std::chrono::milliseconds outage) const;

    // The application's policy: the values above, with ORVEL_DOWNLOAD_GIVE_UP_S
    // (whole seconds, at least 1) in place of the 30 minutes when it is set.
    [[nodiscard]] static RetryPolicy standard();
};

} // namespace orvel
