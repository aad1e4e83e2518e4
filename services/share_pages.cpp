/*
 * Builds the built-in HTML share pages as strings: a fixed invitation page, and an audio page
 * filled from a caller's name, author, poster and source. Each caller value passes through
 * escapeHtml before it enters the markup. The poster and source must also pass isWebAddress, or
 * they are left out. Both pages embed the same inline stylesheet.
 */
#include "share_pages.h"

#include <algorithm>
#include <cctype>

namespace orvel::services {

namespace {

bool isWebAddress(const std::string &url)
{
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head.rfind("https://", 0) == 0 || head.rfind("http://", 0) == 0;
}

const char *kStyle = "<style>body{font-family:sans-serif;background:#121212;color:#eee;margin:0;padding:24px;"
                     "text-align:center}img{max-width:240px;border-radius:8px}audio{width:100%;max-width:480px;"
                     "margin-top:16px}h1{font-size:1.4em}p{color:#aaa}</style>";

} // namespace

// Replaces the five HTML-significant characters and copies every other byte unchanged, UTF-8
// sequences included; reserve covers the common case where nothing needs escaping.
std::string escapeHtml(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string invitationPage()
{
    return std::string("<!DOCTYPE html><html lang=\"zh\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>邀请您使用 Orvel APP</title>") +
           kStyle +
           "</head><body><h1>邀请您使用 Orvel APP</h1>"
           "<p>Orvel：中文基督教音频节目、讲道与有声圣经。</p></body></html>\n";
}

std::string audioSharePage(const std::string &name, const std::string &author, const std::string &poster,
                           const std::string &src)
{
    // An empty name gives the title "Orvel" but leaves the heading below empty.
    std::string page = std::string("<!DOCTYPE html><html lang=\"zh\"><head><meta charset=\"utf-8\">"
                                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                   "<title>") +
                       escapeHtml(name.empty() ? std::string("Orvel") : name) + "</title>" + kStyle +
                       "</head><body>";
    if (isWebAddress(poster))
        page += "<img id=\"poster\" alt=\"\" src=\"" + escapeHtml(poster) + "\">";
    page += "<h1 id=\"name\">" + escapeHtml(name) + "</h1>";
    page += "<p id=\"author\">" + escapeHtml(author) + "</p>";
    // A relative path or any other scheme gets the fixed notice in place of a player.
    if (isWebAddress(src))
        page += "<audio id=\"player\" controls preload=\"metadata\" src=\"" + escapeHtml(src) + "\"></audio>";
    else
        page += "<p id=\"unavailable\">此音频无法在网页中播放。</p>";
    page += "</body></html>\n";
    return page;
}

} // namespace orvel::services
