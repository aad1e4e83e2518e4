#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace orvel::services {

// Sermon-feed lists of the date artists, made per request from
// content/daily/programmes.json.
class DailyLists {
public:
    // How many days before today still have a list (today included: 31 days).
    static constexpr int kDaysBack = 30;

    DailyLists(std::filesystem::path programmesFile, std::string selfHost);

    enum class Outcome { Ok, OutOfWindow, NoProgrammes, BadProgrammes };
    struct Result {
        Outcome outcome = Outcome::OutOfWindow;
        std::string body;  // the JSON list when Ok, else a short reason
    };

    // `yyyymmdd`: the eight digits of the file name; `now`: the current time,
    // whose local calendar day is "today".
    [[nodiscard]] Result listFor(const std::string &yyyymmdd, std::time_t now) const;

private:
    std::filesystem::path m_programmesFile;
    std::string m_selfHost;
};

} // namespace orvel::services
