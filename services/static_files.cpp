/*
 * Serves files from a canonical content root. find turns a request path into a regular file inside
 * that root, rejecting bad segments and anything a link resolves to outside it. clips and clipFor
 * pick a fixed mp3 from the clips folders for a given path. serve answers with a file and handles
 * a single byte range itself. It either reads the bytes into memory or streams them, using
 * evaluateRange and parseNumber to read the Range header.
 */
#include "static_files.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace orvel::services {

namespace fs = std::filesystem;

namespace {

// Files up to this size are answered from memory; larger ones are streamed.
constexpr std::uintmax_t kInMemoryLimit = 8 * 1024 * 1024;

std::string lowerExtension(const fs::path &file)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Compares whole path elements, not characters, so with root /srv/content the candidate
// /srv/content2/a fails at "content2"; both paths must already be canonical for this to mean
// containment.
bool isInside(const fs::path &root, const fs::path &candidate)
{
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c)
            return false;
    }
    return true;
}

struct ByteRange {
    std::uintmax_t first = 0;
    std::uintmax_t last = 0;  // inclusive
};

enum class RangeOutcome { Whole, Part, Unsatisfiable };

bool parseNumber(std::string_view text, std::uintmax_t &value)
{
    // Eighteen decimal digits stay below 10^18, so value * 10 + digit never overflows 64 bits;
    // empty text, signs and spaces are rejected.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + static_cast<std::uintmax_t>(ch - '0');
    }
    return true;
}

// A single "bytes=" range against a file of `size` bytes. Several ranges are
// answered with the whole file, which a server may always do.
RangeOutcome evaluateRange(const std::string &header, std::uintmax_t size, ByteRange &range)
{
    constexpr std::string_view prefix = "bytes=";
    std::string_view text(header);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // A header without the "bytes=" unit counts as unsatisfiable and leads to a 416, not to the
    // whole file.
    if (text.substr(0, prefix.size()) != prefix)
        return RangeOutcome::Unsatisfiable;
    text.remove_prefix(prefix.size());
    if (text.find(',') != std::string_view::npos)
        return RangeOutcome::Whole;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const auto dash = text.find('-');
    if (dash == std::string_view::npos)
        return RangeOutcome::Unsatisfiable;
    const auto firstText = text.substr(0, dash);
    const auto lastText = text.substr(dash + 1);
    std::uintmax_t first = 0;
    std::uintmax_t last = 0;
    if (firstText.empty()) {
        // Suffix form: the last n bytes.
        if (!parseNumber(lastText, last) || last == 0 || size == 0)
            return RangeOutcome::Unsatisfiable;
        // For a 1000-byte file, "bytes=-200" gives 800..999, and "bytes=-5000" is clamped to
        // 0..999.
        range.first = last >= size ? 0 : size - last;
        range.last = size - 1;
        return RangeOutcome::Part;
    }
    // For 1000 bytes, "bytes=1000-" fails while "bytes=999-" yields the final byte.
    if (!parseNumber(firstText, first) || first >= size)
        return RangeOutcome::Unsatisfiable;
    if (lastText.empty()) {
        last = size - 1;
    } else if (!parseNumber(lastText, last) || last < first) {
        return RangeOutcome::Unsatisfiable;
    }
    range.first = first;
    // An end past the file is clamped: "bytes=900-5000" on 1000 bytes gives 900..999.
    range.last = std::min(last, size - 1);
    return RangeOutcome::Part;
}

} // namespace

StaticFiles::StaticFiles(fs::path contentRoot) : m_root(fs::canonical(contentRoot)) {}

std::optional<fs::path> StaticFiles::find(const std::string &requestPath, bool &unsafe) const
{
    unsafe = false;
    if (requestPath.empty() || requestPath.front() != '/') {
        unsafe = true;
        return std::nullopt;
    }
    fs::path relative;
    size_t start = 1;
    // Takes one segment per pass. After the final segment, end equals the size and start moves
    // past it, ending the loop. An empty segment is allowed only at the end, so "/" and "/a/" map
    // to index.html while "/a//b" is unsafe.
    while (start <= requestPath.size()) {
        const size_t end = std::min(requestPath.find('/', start), requestPath.size());
        const std::string segment = requestPath.substr(start, end - start);
        const bool lastSegment = end == requestPath.size();
        if (segment.empty()) {
            if (!lastSegment) {
                unsafe = true;
                return std::nullopt;
            }
            // A folder address names its index page.
            relative /= "index.html";
            break;
        }
        // Control bytes, DEL and backslashes are refused along with dot segments, so no segment
        // can step upward or carry another separator.
        if (segment == "." || segment == ".." ||
            std::any_of(segment.begin(), segment.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; })) {
            unsafe = true;
            return std::nullopt;
        }
        relative /= segment;
        start = end + 1;
    }
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists, so a link in the tree
    // that points elsewhere lands outside the root and isInside catches it.
    const fs::path resolved = fs::weakly_canonical(m_root / relative, ec);
    if (ec || !isInside(m_root, resolved)) {
        // Reached through a link that points out of the content folder.
        unsafe = !ec;
        return std::nullopt;
    }
    if (!fs::is_regular_file(resolved, ec))
        return std::nullopt;
    return resolved;
}

std::vector<fs::path> StaticFiles::clips(const std::string &folder) const
{
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::path dir = folder.empty() ? m_root / "clips" : m_root / "clips" / folder;
    // A missing or unreadable folder ends the loop and yields an empty list instead of throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (lowerExtension(it->path()) == ".mp3" && it->is_regular_file(typeError))
            found.push_back(it->path());
    }
    // Sorting fixes the order, so the hash index in clipFor picks the same file on each run.
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<fs::path> StaticFiles::clipFor(const std::string &requestPath) const
{
    // Episodes come from many hosts (so many paths); Bible chapters keep the short clips.
    auto all = requestPath.rfind("/cdn/bible/", 0) == 0 ? std::vector<fs::path>{} : clips("episodes");
    // Bible chapters, and episodes when there are no episode clips, use the top-level clips.
    if (all.empty())
        all = clips();
    if (all.empty())
        return std::nullopt;
    // FNV-1a: stable across runs and machines, unlike std::hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : requestPath) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The index is the hash modulo the clip count, so adding or removing a clip can change which
    // file a path gets.
    return all[hash % all.size()];
}

std::string StaticFiles::contentTypeFor(const fs::path &file)
{
    const std::string ext = lowerExtension(file);
    if (ext == ".json")
        return "application/json";
    if (ext == ".mp3")
        return "audio/mpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".html" || ext == ".htm")
        return "text/html; charset=utf-8";
    if (ext == ".css")
        return "text/css; charset=utf-8";
    if (ext == ".js")
        return "text/javascript; charset=utf-8";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    if (ext == ".pdf")
        return "application/pdf";
    return "application/octet-stream";
}

void StaticFiles::serve(const httplib::Request &req, httplib::Response &res, const fs::path &file)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    // The library's own range handling reports wrong Content-Range values and
    // reads past the end of streamed files; ranges are answered here instead.
    const_cast<httplib::Request &>(req).ranges.clear();
    res.set_header("Accept-Ranges", "bytes");
    const std::string type = contentTypeFor(file);

    // An empty file keeps 0..0 here, but its length is forced to 0 below.
    ByteRange range{0, size == 0 ? 0 : size - 1};
    bool partial = false;
    if (req.has_header("Range")) {
        switch (evaluateRange(req.get_header_value("Range"), size, range)) {
        case RangeOutcome::Whole:
            range = {0, size == 0 ? 0 : size - 1};
            break;
        case RangeOutcome::Part:
            partial = true;
            break;
        case RangeOutcome::Unsatisfiable:
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("range not satisfiable\n", "text/plain");
            return;
        }
    }
    const std::uintmax_t length = size == 0 ? 0 : range.last - range.first + 1;
    res.status = partial ? 206 : 200;
    if (partial) {
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                            "/" + std::to_string(size));
    }
    // The limit applies to the selected length, so 1 MiB taken from a 100 MiB file is still read
    // into memory.
    if (length <= kInMemoryLimit) {
        std::string body(length, '\0');
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(range.first));
        if (length > 0 && !in.read(body.data(), static_cast<std::streamsize>(length))) {
            res.status = 500;
            res.set_content("cannot read file\n", "text/plain");
            return;
        }
        res.set_content(std::move(body), type);
        return;
    }
    // The stream is shared with the provider, so it stays open while the library keeps calling it
    // after serve has returned.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    const std::uintmax_t first = range.first;
    res.set_content_provider(
        static_cast<size_t>(length), type,
        [in, first, length](size_t offset, size_t wanted, httplib::DataSink &sink) {
            if (offset >= length)
                return false;
            wanted = static_cast<size_t>(std::min<std::uintmax_t>(wanted, length - offset));
            std::vector<char> buffer(std::min<size_t>(wanted, 64 * 1024));
            in->seekg(static_cast<std::streamoff>(first + offset));
            if (!in->read(buffer.data(), static_cast<std::streamsize>(buffer.size())))
                return false;
            return sink.write(buffer.data(), buffer.size());
        });
}

} // namespace orvel::services
