#pragma once

#include <string>

namespace orvel::services {

// Text made safe for HTML element content and quoted attribute values.
[[nodiscard]] std::string escapeHtml(const std::string &text);

// Built-in share pages, used when the content tree has none.
[[nodiscard]] std::string invitationPage();
// Plays `src` (only http and https addresses) and shows name, author and poster.
[[nodiscard]] std::string audioSharePage(const std::string &name, const std::string &author,
                                         const std::string &poster, const std::string &src);

} // namespace orvel::services
