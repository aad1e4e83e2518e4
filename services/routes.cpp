/*
 * Registers every HTTP handler on the server, each working on the shared Services bundle that main
 * builds. Most content routes first try a real file under the content tree and only otherwise make
 * an answer: a spoken clip for missing audio, a generated share page, or a day's programme list.
 * Marks, search and short links go to their stores, and the live route streams clips without end
 * through a chunked provider. When a Control exists, its endpoints and pre- and post-routing hooks
 * are added. The error and exception handlers give every failure a plain-text body.
 */
#include "routes.h"

#include "share_pages.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace orvel::services {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char *kJson = "application/json";
// The limit applies to the trimmed search term in bytes, not characters.
constexpr size_t kMaxSearchTerm = 256;
// Live stream: chunk size, pace, and the burst a player gets before pacing starts.
constexpr size_t kLiveChunk = 16 * 1024;
constexpr std::uint64_t kLiveBytesPerSecond = 48 * 1024;
constexpr std::uint64_t kLiveUnpacedBytes = 256 * 1024;

// Every plain-text reply gets a trailing newline added here.
void reply(httplib::Response &res, int status, const std::string &text)
{
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void replyJson(httplib::Response &res, const ordered_json &body)
{
    res.status = 200;
    res.set_content(body.dump(), kJson);
}

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves the file a path names; false when there is none (nothing written).
bool serveExisting(Services &s, const httplib::Request &req, httplib::Response &res)
{
    bool unsafe = false;
    // An unsafe path is answered with 400 and counts as served, so callers never fall through to a
    // made-up answer for it.
    const auto file = s.files.find(req.path, unsafe);
    if (unsafe) {
        reply(res, 400, "bad path");
        return true;
    }
    if (!file)
        return false;
    StaticFiles::serve(req, res, *file);
    return true;
}

void serveStatic(Services &s, const httplib::Request &req, httplib::Response &res)
{
    if (!serveExisting(s, req, res))
        reply(res, 404, "not found");
}

// Falls back to 1 when the version file is missing or unreadable, or holds a negative number or
// one beyond the int range.
int configVersion(const Services &s)
{
    std::ifstream in(s.files.root() / "config" / "version");
    long long version = 0;
    if (in && (in >> version) && version >= 0 && version <= 2147483647)
        return static_cast<int>(version);
    return 1;
}

// The sixteen bases, as the app's host table builds them for one host.
ordered_json configDocument(const std::string &host)
{
    ordered_json doc;
    const std::pair<const char *, const char *> roles[] = {
        {"audio", "/cdn/audio"},         {"vofAudio", "/cdn/vof"},      {"albumAudio", "/cdn/album"},
        {"recentAudio", "/cdn/recent"},  {"bibleAudio", "/cdn/bible"},  {"dlmAudio", "/cdn/dlm"},
        {"keshAudio", "/cdn/kesh"},      {"qyotgAudio", "/cdn/qyotg"},  {"shareAudioUrl", "/cdn/share"},
        {"json", "/cdn/json"},           {"albumJson", "/cdn/albumjson"}, {"html", "/cdn/text"},
        {"img", "/cdn/img"},             {"tinyUrl", "/t"},             {"webAppUrl", "/web"},
        {"dtUrl", "/analytics"},
    };
    // Each base is the host followed by its path with no scheme, so host H gives H/cdn/img for
    // img.
    for (const auto &[key, path] : roles)
        doc[key] = host + path;
    return doc;
}

void serveAudio(Services &s, const httplib::Request &req, httplib::Response &res)
{
    if (serveExisting(s, req, res))
        return;
    // Any episode address plays: a spoken clip stands in for files we lack.
    std::string lower = req.path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The suffix test ignores case, so .MP3 also gets a clip; any other missing file is a 404.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".mp3") != 0) {
        reply(res, 404, "not found");
        return;
    }
    const auto clip = s.files.clipFor(req.path);
    if (!clip) {
        reply(res, 404, "no audio clips");
        return;
    }
    StaticFiles::serve(req, res, *clip);
}

void serveSharePage(Services &s, const httplib::Request &req, httplib::Response &res, bool audioPage)
{
    if (serveExisting(s, req, res))
        return;
    // Missing query parameters become empty strings rather than an error.
    const auto param = [&](const char *key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
    const std::string page = audioPage
                                 ? audioSharePage(param("name"), param("author"), param("poster"), param("src"))
                                 : invitationPage();
    res.status = 200;
    res.set_content(page, "text/html; charset=utf-8");
}

void serveDailyList(Services &s, const httplib::Request &req, httplib::Response &res)
{
    if (serveExisting(s, req, res))
        return;
    // matches[1] holds the eight digits captured by the route's regex.
    const auto result = s.daily.listFor(req.matches[1].str(), std::time(nullptr));
    switch (result.outcome) {
    case DailyLists::Outcome::Ok:
        res.status = 200;
        res.set_content(result.body, kJson);
        return;
    case DailyLists::Outcome::OutOfWindow:
    case DailyLists::Outcome::NoProgrammes:
        res.status = 404;
        break;
    case DailyLists::Outcome::BadProgrammes:
        // Only a broken programmes file is logged; its reason already ends with a newline.
        std::cerr << "daily: " << result.body;
        res.status = 500;
        break;
    }
    res.set_content(result.body, "text/plain; charset=utf-8");
}

// An endless stream of the clips, paced near a broadcast bit rate so a player
// buffers as it would on the real channel.
void serveLive(Services &s, const httplib::Request &, httplib::Response &res)
{
    auto clips = s.files.clips();
    if (clips.empty()) {
        reply(res, 404, "no audio clips");
        return;
    }
    // The state lives across provider calls: the clip list, which clip comes next, the loaded clip
    // and the read offset in it, and the bytes sent since start, which drive the pacing.
    struct State {
        std::vector<fs::path> clips;
        size_t next = 0;
        std::string current;
        size_t offset = 0;
        std::uint64_t sent = 0;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };
    // A shared_ptr is used because the provider runs long after this handler returns; s is
    // captured by reference because Services outlives the server.
    auto state = std::make_shared<State>();
    state->clips = std::move(clips);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("audio/mpeg", [state, &s](size_t, httplib::DataSink &sink) {
        if (s.stopping)
            return false;
        // Loads the next clip, wrapping round, whenever the current one is used up; needing more
        // tries than there are clips means every clip read as empty.
        for (int attempts = 0; state->offset >= state->current.size(); ++attempts) {
            if (attempts > static_cast<int>(state->clips.size()))
                return false;  // every clip is empty or gone
            state->current = readFile(state->clips[state->next]);
            state->next = (state->next + 1) % state->clips.size();
            state->offset = 0;
        }
        const size_t n = std::min(kLiveChunk, state->current.size() - state->offset);
        if (!sink.write(state->current.data() + state->offset, n))
            return false;  // the listener went away
        state->offset += n;
        state->sent += n;
        // After the first 256 KiB, output is held to 48 KiB per second counted from start; with
        // 256 KiB plus 48 KiB sent, the next chunk waits until one second after start.
        if (state->sent > kLiveUnpacedBytes) {
            const auto due = state->start + std::chrono::milliseconds((state->sent - kLiveUnpacedBytes) * 1000 /
                                                                      kLiveBytesPerSecond);
            // Sleeping in 50 ms steps lets a stop end the stream within about that time.
            while (!s.stopping && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !s.stopping.load();
    });
}

void recordMark(Services &s, const httplib::Request &req, httplib::Response &res)
{
    // The stored body is the re-serialized object, keyed by the full request path that names the
    // mark.
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        reply(res, 400, "body must be a JSON object");
        return;
    }
    s.marks.record(req.path, body.dump());
    replyJson(res, ordered_json{{"ok", true}});
}

void markSummary(Services &s, const httplib::Request &, httplib::Response &res)
{
    ordered_json counts = ordered_json::object();
    for (const auto &[path, count] : s.marks.summary())
        counts[path] = count;
    replyJson(res, counts);
}

std::string trimmed(const std::string &text)
{
    // ASCII white space and the ideographic space of Chinese input.
    static const std::string kIdeographicSpace = "\xE3\x80\x80";
    size_t first = 0;
    size_t last = text.size();
    // Strips both ends in alternating passes until neither end moves, so mixed runs of ASCII and
    // ideographic spaces all go.
    for (bool moved = true; moved;) {
        moved = false;
        if (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
            ++first;
            moved = true;
        } else if (text.compare(first, 3, kIdeographicSpace) == 0 && last - first >= 3) {
            first += 3;
            moved = true;
        }
        if (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
            --last;
            moved = true;
        } else if (last - first >= 3 && text.compare(last - 3, 3, kIdeographicSpace) == 0) {
            last -= 3;
            moved = true;
        }
    }
    return text.substr(first, last - first);
}

void search(Services &s, const httplib::Request &req, httplib::Response &res)
{
    if (!req.has_param("filter")) {
        reply(res, 400, "filter is required");
        return;
    }
    const std::string term = trimmed(req.get_param_value("filter"));
    if (term.empty()) {
        reply(res, 400, "filter is empty");
        return;
    }
    std::string folded;
    // The term is refused when it is longer than the byte cap, when foldCase fails on it, or when
    // it holds a control character; the folded text is not used afterwards.
    if (term.size() > kMaxSearchTerm || !foldCase(term, folded) ||
        std::any_of(term.begin(), term.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        reply(res, 400, "filter must be short UTF-8 text");
        return;
    }
    // Runs before every search; the search itself takes the trimmed term, not the folded one.
    s.search.refreshIfChanged();
    replyJson(res, s.search.search(term));
}

void shorten(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const json body = json::parse(req.body, nullptr, false);
    // find is called only on an object; for any other JSON, end() is used so the check below
    // refuses it.
    const auto full = body.is_object() ? body.find("fullUrl") : body.end();
    if (!body.is_object() || full == body.end() || !full->is_string()) {
        reply(res, 400, "body must be {\"fullUrl\": text}");
        return;
    }
    const std::string link = full->get<std::string>();
    if (!LinkStore::isAcceptableLongLink(link)) {
        reply(res, 400, "fullUrl must be an http or https address");
        return;
    }
    // A link that is already stored gets its existing code back.
    replyJson(res, ordered_json{{"tinyUrl", s.links.shorten(link)}});
}

void followLink(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const std::string code = req.matches[1].str();
    // Malformed codes skip the database and get the same 404 as unknown ones.
    const auto target = LinkStore::isWellFormedCode(code) ? s.links.resolve(code) : std::nullopt;
    if (!target) {
        reply(res, 404, "unknown short link");
        return;
    }
    // A 302 rather than a 301 keeps clients asking again each time instead of caching the target.
    res.set_redirect(*target, 302);
}

} // namespace

void installRoutes(httplib::Server &server, Services &s)
{
    server.Get(R"(/config/(.+)/orvl-cdn-r2-version\.json)", [&s](const httplib::Request &, httplib::Response &res) {
        replyJson(res, ordered_json{{"cdnVersion", configVersion(s)}});
    });
    server.Get(R"(/config/(.+)/orvl-cdn-r2\.json)", [&s](const httplib::Request &, httplib::Response &res) {
        replyJson(res, configDocument(s.selfHost));
    });

    // Share pages and the daily list are registered before the broader /cdn static route; httplib
    // takes the first matching route, so these win for their paths.
    server.Get(R"(/cdn/share/share/share\.html)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveSharePage(s, req, res, false); });
    server.Get(R"(/cdn/share/share/share-audio-4\.html)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveSharePage(s, req, res, true); });
    server.Get(R"(/cdn/json/all_(\d{8})_songs\.json)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveDailyList(s, req, res); });
    server.Get(R"(/cdn/(audio|recent|vof|album|bible|dlm|kesh|qyotg)/.+)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveAudio(s, req, res); });
    server.Get(R"(/cdn/(albumjson|json|img|text|share)/.+|/web/.*)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveStatic(s, req, res); });
    // A bare /web redirects so that relative links in the web app resolve under /web/.
    server.Get("/web", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/web/", 301); });
    server.Get(R"(/live/lumetra\.mp3)",
               [&s](const httplib::Request &req, httplib::Response &res) { serveLive(s, req, res); });

    // Only these five mark paths are accepted; other POSTs under /analytics get no route.
    server.Post(R"(/analytics/api/app/(app/mark-app-opened|app/mark-app-shared|song/mark-song-played|)"
                R"(song/mark-song-shared|song/mark-song-downloaded))",
                [&s](const httplib::Request &req, httplib::Response &res) { recordMark(s, req, res); });
    server.Get("/analytics/summary",
               [&s](const httplib::Request &req, httplib::Response &res) { markSummary(s, req, res); });

    server.Get("/search/api/app/song/filter-artist-album-song",
               [&s](const httplib::Request &req, httplib::Response &res) { search(s, req, res); });

    server.Post(R"(/t/?)", [&s](const httplib::Request &req, httplib::Response &res) { shorten(s, req, res); });
    server.Get(R"(/t/([^/]+))",
               [&s](const httplib::Request &req, httplib::Response &res) { followLink(s, req, res); });

    if (Control *control = s.control.get()) {
        // Control endpoints answer only IPv4 or IPv6 loopback peers; any other peer gets 403.
        const auto loopbackOnly = [](const httplib::Request &req, httplib::Response &res) {
            if (req.remote_addr == "127.0.0.1" || req.remote_addr == "::1")
                return true;
            reply(res, 403, "control is for loopback clients only");
            return false;
        };
        server.Post("/__control", [control, loopbackOnly](const httplib::Request &req, httplib::Response &res) {
            if (!loopbackOnly(req, res))
                return;
            const std::string error = control->set(req.body);
            if (!error.empty())
                reply(res, 400, error);
            else
                replyJson(res, ordered_json{{"ok", true}});
        });
        server.Post("/__control/reset", [control, loopbackOnly](const httplib::Request &req, httplib::Response &res) {
            if (!loopbackOnly(req, res))
                return;
            control->reset();
            replyJson(res, ordered_json{{"ok", true}});
        });
        // Runs before routing on every request; when before() has answered, the route handler is
        // skipped.
        server.set_pre_routing_handler([control](const httplib::Request &req, httplib::Response &res) {
            return control->before(req, res) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
        });
        // Runs after the route handler, so forced statuses and body damage apply to the real
        // answer.
        server.set_post_routing_handler(
            [control](const httplib::Request &req, httplib::Response &res) { control->after(req, res); });
    }

    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // Fills in a body only when the handler left none and set no stream, so the handlers' own
        // texts are kept.
        if (res.body.empty() && !res.content_provider_)
            res.set_content(res.status == 404 ? "not found\n" : "bad request\n", "text/plain; charset=utf-8");
    });
    // Any exception from a handler, including one from the stores, is logged with the path and
    // answered with a plain 500.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr error) {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            std::cerr << "error on " << req.path << ": " << e.what() << std::endl;
        } catch (...) {
            std::cerr << "error on " << req.path << std::endl;
        }
        reply(res, 500, "internal error");
    });
}

} // namespace orvel::services
