/*
 * Works out retry waits for dropped downloads. waitAfter doubles firstWait for each earlier
 * failure, up to longestWait. nextWait also caps that wait by the time left before giveUpAfter.
 * standard takes the give-up limit from the environment.
 */
#include "retry_policy.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace orvel {

std::chrono::milliseconds RetryPolicy::waitAfter(int failures) const
{
    std::chrono::milliseconds wait = firstWait;
    // Doubling stops at the cap, so wait cannot grow without bound. With 4 failures: 1000, then
    // 2000, 4000 and 8000 ms. Zero or one failure gives firstWait.
    for (int i = 1; i < failures && wait < longestWait; ++i)
        wait *= 2;
    return std::min(wait, longestWait);
}

std::optional<std::chrono::milliseconds> RetryPolicy::nextWait(int failures, std::chrono::milliseconds outage) const
{
    if (outage >= giveUpAfter)
        return std::nullopt;
    // With an outage of 29.5 minutes against 30, a 60 s wait is cut to 30 s.
    return std::min(waitAfter(failures), giveUpAfter - outage);
}

RetryPolicy RetryPolicy::standard()
{
    RetryPolicy policy;
    bool ok = false;
    const qint64 seconds = qEnvironmentVariable("ORVEL_DOWNLOAD_GIVE_UP_S").toLongLong(&ok);
    if (ok && seconds >= 1)
        policy.giveUpAfter = std::chrono::seconds(seconds);
    return policy;
}

} // namespace orvel
