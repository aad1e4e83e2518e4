#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace orvel::services {

// Folds letters to lower case for matching (ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic, full-width Latin); other text is kept. Returns false for
// text that is not valid UTF-8.
bool foldCase(const std::string &utf8, std::string &folded);

// Search over the artists and album lists of the content tree, answering in
// the search API's record forms.
class CatalogueSearch {
public:
    explicit CatalogueSearch(std::filesystem::path albumJsonDir);

    // Reads the files again when any of them changed since the last load.
    void refreshIfChanged();

    // {"albums": [...], "artists": [...], "songs": [], "albumSongs": []}.
    // The term must be non-empty, valid UTF-8 text (checked by the caller).
    [[nodiscard]] nlohmann::ordered_json search(const std::string &term);

private:
    struct Entry {
        std::string haystack;  // folded text the term is looked for in, fields joined by '\n'
        nlohmann::ordered_json record;
    };

    [[nodiscard]] std::string signature() const;
    void load();
    void loadArtists(const std::filesystem::path &file, std::vector<Entry> &into);
    void loadAlbums(const std::filesystem::path &file, std::vector<Entry> &into, std::vector<std::int64_t> &seen);

    std::filesystem::path m_dir;
    std::mutex m_mutex;
    std::string m_signature;
    std::vector<Entry> m_artists;
    std::vector<Entry> m_albums;
};

} // namespace orvel::services
