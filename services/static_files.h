#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace orvel::services {

// Files of the content tree, looked up by request path.
class StaticFiles {
public:
    explicit StaticFiles(std::filesystem::path contentRoot);

    [[nodiscard]] const std::filesystem::path &root() const { return m_root; }

    // The file a request path names, when the path is safe and the file is a
    // regular file inside the content folder. `unsafe` is set for paths that
    // try to leave it (or carry NUL, backslashes, "." or ".." segments).
    [[nodiscard]] std::optional<std::filesystem::path> find(const std::string &requestPath, bool &unsafe) const;

    // One of content/clips/*.mp3, always the same for the same request path;
    // an episode (any path but a Bible chapter's, "/cdn/bible/...") gets one
    // of the minutes-long content/clips/episodes/*.mp3 where there are any.
    [[nodiscard]] std::optional<std::filesystem::path> clipFor(const std::string &requestPath) const;
    // The mp3 files of content/clips, or of a folder below it.
    [[nodiscard]] std::vector<std::filesystem::path> clips(const std::string &folder = {}) const;

    [[nodiscard]] static std::string contentTypeFor(const std::filesystem::path &file);

    // Answers with the file, honouring a single byte range (206, or 416 when
    // it lies outside the file).
    static void serve(const httplib::Request &req, httplib::Response &res, const std::filesystem::path &file);

private:
    std::filesystem::path m_root;  // canonical
};

} // namespace orvel::services
