/*
 * Builds an in-memory search over a content directory. artist.json and every albums_*.json are
 * read into entries that pair a case-folded haystack with a record in the search API's form. load
 * runs under the mutex and records a signature of file names, sizes and write times;
 * refreshIfChanged recomputes that signature and reloads only when it differs. search folds the
 * term with foldCase and keeps each entry whose haystack contains it, albums before artists, under
 * the same mutex, so a search never sees a half-finished reload.
 */
#include "catalogue_search.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace orvel::services {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Maps one code point to its lower-case form by a fixed offset or by parity; for example, U+0041
// becomes U+0061 and U+0410 becomes U+0430. Anything outside the listed ranges is returned
// unchanged.
char32_t lowerCodePoint(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if (c < 0x80)
        return c;
    // Latin-1 capitals shift by 32; U+00D7 is excluded because it is a symbol with no lower-case
    // pair.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    // In these runs the capital is the even code point and its lower case is the next one, e.g.
    // U+0100 becomes U+0101; odd inputs are already lower case.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 0) ? c + 1 : c;
    // Here the pairing is shifted, so odd is capital, e.g. U+0139 becomes U+013A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    // U+0178 pairs with U+00FF, which lies outside its own block.
    if (c == 0x178)
        return 0xFF;
    // Greek capitals shift by 32; U+03A2 is excluded, so final sigma U+03C2 is never produced from
    // it.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // U+0400 to U+040F lower-case 80 higher, to U+0450 to U+045F, unlike the main Cyrillic
    // capitals above.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    // Full-width Latin, as Chinese input methods type it, matches plain Latin.
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c - 0xFF21 + U'a';
    // Full-width lower case also maps to plain ASCII, so U+FF21 and U+FF41 both fold to 'a'.
    if (c >= 0xFF41 && c <= 0xFF5A)
        return c - 0xFF41 + U'a';
    return c;
}

// Encodes one code point as UTF-8 in 1 to 4 bytes, chosen by its size; for example, U+00E9 gives
// 0xC3 0xA9.
void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The result of foldCase is ignored: on invalid UTF-8 the output keeps only what was folded before
// the first bad sequence.
std::string folded(const std::string &text)
{
    std::string out;
    foldCase(text, out);
    return out;
}

// A text member, or empty when it is missing or not text.
std::string textOf(const json &object, const char *key)
{
    const auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// True when the key exists with any non-null value, so "hidden": false still counts as present.
bool present(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// Copies the member only when the given json type test passes, so a wrong-typed value is left out
// rather than passed through.
void copyIf(const json &from, const char *key, ordered_json &to, bool (json::*is)() const noexcept)
{
    const auto it = from.find(key);
    if (it != from.end() && ((*it).*is)())
        to[key] = *it;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which then
// fails the array check of the caller.
std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Decodes each sequence by its lead byte, checks its continuation bytes and range, lowers it and
// re-encodes it. The first invalid sequence stops with false, leaving out holding what was folded
// so far.
bool foldCase(const std::string &utf8, std::string &out)
{
    out.clear();
    // Folding never lengthens a character here (full-width letters shrink from 3 bytes to 1), so
    // the input size is enough.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        size_t length = 0;
        if (lead < 0x80) {
            c = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            length = 4;
        } else {
            // A continuation byte, or a lead of 0xF8 or above, cannot start a sequence.
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + length > utf8.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMinimum is indexed by length; for example, C0 80 decodes to 0, which is below the
        // 2-byte minimum 0x80, so it is rejected.
        if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        appendUtf8(lowerCodePoint(c), out);
        i += length;
    }
    return true;
}

// Loads under the mutex like every other reload, so the object can be searched as soon as it is
// constructed.
CatalogueSearch::CatalogueSearch(fs::path albumJsonDir) : m_dir(std::move(albumJsonDir))
{
    std::lock_guard lock(m_mutex);
    load();
}

// Only artist.json and albums_*.json count. Names are sorted so directory order cannot change the
// result, and each file adds name:size:time;. A size or time that cannot be read counts as 0, and
// a directory error ends the listing early.
std::string CatalogueSearch::signature() const
{
    std::string sig;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "artist.json" || (name.rfind("albums_", 0) == 0 && it->path().extension() == ".json"))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::error_code e1, e2;
        const auto size = fs::file_size(file, e1);
        const auto time = fs::last_write_time(file, e2);
        sig += file.filename().string() + ':' + std::to_string(e1 ? 0 : size) + ':' +
               std::to_string(e2 ? 0 : time.time_since_epoch().count()) + ';';
    }
    return sig;
}

void CatalogueSearch::refreshIfChanged()
{
    std::lock_guard lock(m_mutex);
    // Any file added, removed, resized or rewritten reloads everything; an unchanged signature
    // leaves the lists as they are.
    if (signature() != m_signature)
        load();
}

void CatalogueSearch::load()
{
    // Taken before the files are read, so a file changed during the load gives a different
    // signature at the next refresh and is read again.
    m_signature = signature();
    std::vector<Entry> artists;
    std::vector<Entry> albums;
    std::vector<std::int64_t> seenAlbums;
    std::error_code ec;
    if (fs::exists(m_dir / "artist.json", ec))
        loadArtists(m_dir / "artist.json", artists);
    // The two published lists first, then any other album list, by name.
    std::vector<fs::path> albumFiles{m_dir / "albums_dlm_otg.json", m_dir / "albums_qy_otg.json"};
    // The other album files are taken in path order; the two named lists are excluded here so they
    // are not read twice.
    std::vector<fs::path> others;
    for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("albums_", 0) == 0 && it->path().extension() == ".json" &&
            std::find(albumFiles.begin(), albumFiles.end(), it->path()) == albumFiles.end())
            others.push_back(it->path());
    }
    std::sort(others.begin(), others.end());
    albumFiles.insert(albumFiles.end(), others.begin(), others.end());
    // Album ids are unique across files: the first file that lists an id keeps it, so the order
    // above decides which record wins.
    for (const auto &file : albumFiles) {
        if (fs::exists(file, ec))
            loadAlbums(file, albums, seenAlbums);
    }
    // The lists are built in locals and moved in at the end; a file skipped as unreadable
    // contributes nothing.
    m_artists = std::move(artists);
    m_albums = std::move(albums);
    std::cerr << "search: " << m_artists.size() << " artists, " << m_albums.size() << " albums" << std::endl;
}

void CatalogueSearch::loadArtists(const fs::path &file, std::vector<Entry> &into)
{
    // Parse errors give a discarded value instead of throwing, and the array check below rejects
    // it.
    const json list = json::parse(readFile(file), nullptr, false);
    if (!list.is_array()) {
        std::cerr << "search: " << file.string() << " is not a JSON array; skipped" << std::endl;
        return;
    }
    for (const auto &artist : list) {
        // Each record needs an integer id and a text name; anything else is logged and skipped
        // without failing the rest of the file.
        if (!artist.is_object() || !artist.contains("id") || !artist["id"].is_number_integer() ||
            !artist.contains("name") || !artist["name"].is_string()) {
            std::cerr << "search: an artist in " << file.string() << " lacks id or name; skipped" << std::endl;
            continue;
        }
        // Presence of "hidden", whatever its value, hides the record.
        if (present(artist, "hidden"))
            continue;
        ordered_json record;
        record["id"] = artist["id"];
        record["name"] = artist["name"];
        // The catalogue's "oneword" is the API's "onWord".
        if (const auto it = artist.find("oneword"); it != artist.end() && it->is_string())
            record["onWord"] = *it;
        record["artMedium"] = textOf(artist, "artMedium");
        const auto category = artist.find("artistCategoryId");
        // A missing or non-integer category becomes 0.
        record["artistCategoryId"] =
            (category != artist.end() && category->is_number_integer()) ? category->get<std::int64_t>() : 0;
        record["shortName"] = textOf(artist, "shortName");
        copyIf(artist, "cbox", record, &json::is_string);
        copyIf(artist, "stoped", record, &json::is_boolean);
        copyIf(artist, "past", record, &json::is_boolean);
        // The haystack holds the folded name and short name on separate lines, so a term without a
        // line break matches within one field.
        into.push_back({folded(textOf(artist, "name")) + '\n' + folded(textOf(artist, "shortName")), record});
    }
}

void CatalogueSearch::loadAlbums(const fs::path &file, std::vector<Entry> &into, std::vector<std::int64_t> &seen)
{
    const json list = json::parse(readFile(file), nullptr, false);
    if (!list.is_array()) {
        std::cerr << "search: " << file.string() << " is not a JSON array; skipped" << std::endl;
        return;
    }
    for (const auto &album : list) {
        if (!album.is_object() || !album.contains("id") || !album["id"].is_number_integer() ||
            !album.contains("name") || !album["name"].is_string()) {
            std::cerr << "search: an album in " << file.string() << " lacks id or name; skipped" << std::endl;
            continue;
        }
        if (present(album, "hidden"))
            continue;
        const auto id = album["id"].get<std::int64_t>();
        // Duplicates are found by a linear scan over every id kept so far, across all files.
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        ordered_json record;
        record["id"] = id;
        record["name"] = album["name"];
        copyIf(album, "oneWord", record, &json::is_string);
        copyIf(album, "description", record, &json::is_string);
        copyIf(album, "shortName", record, &json::is_string);
        copyIf(album, "artistId", record, &json::is_number_integer);
        copyIf(album, "artistName", record, &json::is_string);
        copyIf(album, "img", record, &json::is_string);
        const auto count = album.find("songCount");
        // songCount defaults to 0, while the other optional fields are left out when missing or
        // mistyped.
        record["songCount"] = (count != album.end() && count->is_number_integer()) ? count->get<std::int64_t>() : 0;
        copyIf(album, "pdf", record, &json::is_string);
        // Albums also match on their artist's name, as a third line.
        into.push_back({folded(textOf(album, "name")) + '\n' + folded(textOf(album, "shortName")) + '\n' +
                            folded(textOf(album, "artistName")),
                        record});
    }
}

ordered_json CatalogueSearch::search(const std::string &term)
{
    // The term is folded like the haystacks, so matching ignores case within the folded ranges; an
    // empty term would match every entry.
    const std::string needle = folded(term);
    ordered_json reply;
    reply["albums"] = ordered_json::array();
    reply["artists"] = ordered_json::array();
    reply["songs"] = ordered_json::array();
    // songs and albumSongs always stay empty arrays; only albums and artists are searched.
    reply["albumSongs"] = ordered_json::array();
    // The lock is held only for the scan, after the empty reply is built.
    std::lock_guard lock(m_mutex);
    for (const auto &entry : m_albums) {
        if (entry.haystack.find(needle) != std::string::npos)
            reply["albums"].push_back(entry.record);
    }
    for (const auto &entry : m_artists) {
        if (entry.haystack.find(needle) != std::string::npos)
            reply["artists"].push_back(entry.record);
    }
    return reply;
}

} // namespace orvel::services
