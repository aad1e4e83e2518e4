/*
 * Writes the listener's items and play history into one JSON export and reads a file back only
 * when every part of it checks out. encode writes items and then history into an ordered JSON
 * document. decode bounds the size, parses, checks the format tag and refuses any duplicated key
 * anywhere. It then reads the version, the items (each tested by fault) and the plays. After the
 * format check, any JsonError is rethrown as the damaged-file LibraryImportError, whose console
 * detail names where in the document it arose. Every time value is bounded by latestTime.
 */
#include "library_archive.h"

#include "record_json.h"

#include <QSet>
#include <QUrl>
#include <set>
#include <string_view>
#include <unordered_set>

namespace orvel {

namespace {

using simdjson::dom::element_type;

const QString kNotAnExport = QStringLiteral("这不是 Orvel 的收听记录文件");
const QString kTooLarge = QStringLiteral("文件太大，不是 Orvel 的收听记录文件");
const QString kNewer = QStringLiteral("这个收听记录文件来自更新版本的 Orvel，请先更新 Orvel 再导入");
const QString kDamaged = QStringLiteral("收听记录文件已损坏或被改动过，没有导入任何记录");

// Bounds no real record reaches.
constexpr qint64 kMaxDurationMs = 7LL * 24 * 3600 * 1000;
constexpr qint64 kMaxPlayCount = 10000000;
constexpr qint64 kEarliestMs = 946684800000; // 2000-01-01, before any Orvel
// One day in milliseconds: the clock slack that latestTime adds to now.
constexpr qint64 kClockSlackMs = 24LL * 3600 * 1000;

[[noreturn]] void damaged(const std::string &detail)
{
    // Always throws, so decode's catch block never falls through to return a partial archive.
    throw LibraryImportError(kDamaged, detail);
}

// A key given twice leaves it open which value was meant; no export has one.
// True when found, with `where` naming it (built on the way out, so a sound
// file pays for no names).
bool findDuplicateKey(simdjson::dom::element element, std::string &where)
{
    // Walks depth first and builds the path outward as the recursion unwinds. A duplicated "id" in
    // items[3].song yields ': key "id" is given twice', then ".song…", then "[3]…", then
    // ".items[3].song: …", and decode prefixes "document".
    if (element.type() == element_type::ARRAY) {
        size_t index = 0;
        for (simdjson::dom::element child : simdjson::dom::array(element)) {
            if (findDuplicateKey(child, where)) {
                where = "[" + std::to_string(index) + "]" + where;
                return true;
            }
            ++index;
        }
    } else if (element.type() == element_type::OBJECT) {
        // Each object gets its own set, so equal keys in different objects never clash. The views
        // point into the parsed document, which decode keeps alive meanwhile.
        std::unordered_set<std::string_view> seen;
        for (const auto field : simdjson::dom::object(element)) {
            if (!seen.insert(field.key).second) {
                where = ": key \"" + std::string(field.key) + "\" is given twice";
                return true;
            }
            if (findDuplicateKey(field.value, where)) {
                where = "." + std::string(field.key) + where;
                return true;
            }
        }
    }
    return false;
}

std::string outside(const char *what, qint64 value, qint64 low, qint64 high)
{
    return std::string(what) + " is " + std::to_string(value) + ", outside " + std::to_string(low) + " to " +
           std::to_string(high);
}

qint64 ranged(const JsonObject &json, const char *key, qint64 low, qint64 high)
{
    const qint64 value = json.requiredInt(key);
    // Both bounds are inclusive.
    if (value < low || value > high)
        throw JsonError(outside(key, value, low, high));
    return value;
}

// The player opens many kinds of address (local files, devices, its own
// protocols); an imported song may only name a web address. Sermon-feed
// addresses are not percent-encoded, so spaces and Chinese are allowed.
bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    return (address.startsWith(QLatin1String("https://")) || address.startsWith(QLatin1String("http://"))) &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

ListeningKey keyOf(const JsonObject &json)
{
    const QString text = json.requiredText("key");
    const auto key = ListeningKey::parse(text);
    if (!key)
        throw JsonError("key \"key\" is not a listening key: \"" + text.left(200).toStdString() + "\"");
    return *key;
}

// Types here; what the values mean is LibraryArchive::fault's.
LibraryEntry decodeItem(const JsonObject &json, qint64 latestMs)
{
    // Each required read throws JsonError on a missing or mistyped key, and decode's catch adds
    // which item it was.
    const ListeningKey key = keyOf(json);
    ListenedItem item;
    item.song = recordFromJson<Song>(json.requiredObject("song"));
    item.context = ListeningContext::fromJson(json.requiredObject("context"));
    ListeningRecord record;
    record.state.durationMs = json.requiredInt("durationMs");
    record.state.positionMs = json.requiredInt("positionMs");
    record.state.played = json.requiredBool("played");
    record.lastPlayedMs = json.optionalInt("lastPlayedMs");
    record.updatedMs = json.requiredInt("updatedMs");
    record.playCount = json.requiredInt("playCount");
    LibraryEntry entry{key, std::move(item), record};
    // Value checks go through fault, so imported entries meet the same rules a caller can test
    // before writing.
    if (const auto fault = LibraryArchive::fault(entry, latestMs))
        throw JsonError(*fault);
    return entry;
}

} // namespace

qint64 LibraryArchive::latestTime(qint64 nowMs)
{
    // With now at 1,000 ms, the latest allowed time is 86,401,000 ms.
    return nowMs + kClockSlackMs;
}

// The first failing check is reported. durationMs is checked before positionMs, which it bounds: a
// duration of 60000 with a position of 61000 gives "positionMs is 61000, outside 0 to 60000".
std::optional<std::string> LibraryArchive::fault(const LibraryEntry &entry, qint64 latestMs)
{
    const ListeningRecord &r = entry.record;
    if (!entry.key.names(entry.item.song))
        return "the key does not name the song";
    if (!isWebAddress(entry.item.song.path))
        return "the song's address is not a web address";
    if (!recordTextsFit(entry.item.song) || !entry.item.context.textsFit())
        return "a text is longer than " + std::to_string(kMaxRecordTextBytes) + " bytes";
    if (r.state.durationMs < 0 || r.state.durationMs > kMaxDurationMs)
        return outside("durationMs", r.state.durationMs, 0, kMaxDurationMs);
    if (r.state.positionMs < 0 || r.state.positionMs > r.state.durationMs)
        return outside("positionMs", r.state.positionMs, 0, r.state.durationMs);
    if (r.state.played && r.state.positionMs != 0)
        return "a played item keeps no position";
    // lastPlayedMs has kEarliestMs as its floor, while updatedMs may be as low as 0.
    if (r.lastPlayedMs && (*r.lastPlayedMs < kEarliestMs || *r.lastPlayedMs > latestMs))
        return outside("lastPlayedMs", *r.lastPlayedMs, kEarliestMs, latestMs);
    if (r.updatedMs < 0 || r.updatedMs > latestMs)
        return outside("updatedMs", r.updatedMs, 0, latestMs);
    if (r.playCount < 0 || r.playCount > kMaxPlayCount)
        return outside("playCount", r.playCount, 0, kMaxPlayCount);
    return std::nullopt;
}

QByteArray LibraryArchive::encode(qint64 exportedAtMs) const
{
    // ordered_json keeps insertion order, so the file lists format, version, exportedAtMs, items
    // and then history.
    nlohmann::ordered_json root;
    root["format"] = kFormat;
    root["version"] = kVersion;
    root["exportedAtMs"] = exportedAtMs;
    auto &list = root["items"] = nlohmann::ordered_json::array();
    for (const LibraryEntry &entry : items) {
        nlohmann::ordered_json j;
        j["key"] = entry.key.text().toStdString();
        j["song"] = recordToJson(entry.item.song);
        j["context"] = entry.item.context.toJson();
        j["positionMs"] = entry.record.state.positionMs;
        j["durationMs"] = entry.record.state.durationMs;
        j["played"] = entry.record.state.played;
        // Written only when present. decode reads the key back with optionalInt.
        if (entry.record.lastPlayedMs)
            j["lastPlayedMs"] = *entry.record.lastPlayedMs;
        j["updatedMs"] = entry.record.updatedMs;
        j["playCount"] = entry.record.playCount;
        list.push_back(std::move(j));
    }
    auto &plays = root["history"] = nlohmann::ordered_json::array();
    for (const ArchivedPlay &play : history)
        plays.push_back({{"key", play.key.text().toStdString()}, {"playedAtMs", play.playedAtMs}});
    // Indents one space per level.
    const std::string text = root.dump(1);
    return QByteArray(text.data(), qsizetype(text.size()));
}

LibraryArchive LibraryArchive::decode(const QByteArray &bytes, qint64 nowMs)
{
    // Checked before parsing, so an oversized file is never parsed.
    if (bytes.size() > kMaxBytes)
        throw LibraryImportError(kTooLarge, std::to_string(bytes.size()) + " bytes, more than " +
                                                std::to_string(kMaxBytes));
    std::shared_ptr<JsonDocument> document;
    try {
        document = JsonDocument::parse(bytes);
    } catch (const JsonError &e) {
        throw LibraryImportError(kNotAnExport, e.what());
    }
    if (!document->isObject())
        throw LibraryImportError(kNotAnExport, "the document is not an object");
    const JsonObject root = document->object();
    std::optional<std::string_view> format;
    // A format value of the wrong type is treated as missing, so the comparison below refuses the
    // file as not an export.
    try {
        format = root.optionalTextView("format");
    } catch (const JsonError &) {
    }
    if (format != std::string_view(kFormat))
        throw LibraryImportError(kNotAnExport, "no \"format\": \"" + std::string(kFormat) + "\"");
    // Runs only after the format matches, so a foreign file is reported as not an export. It also
    // runs before any value is read, so a duplicated key is never resolved either way.
    if (std::string where; findDuplicateKey(document->root(), where))
        damaged("document" + where);

    const qint64 latestMs = latestTime(nowMs);
    LibraryArchive archive;
    std::string where = "document";
    // LibraryImportErrors thrown inside this block (newer version, too large) pass through
    // unchanged; only JsonError is caught.
    try {
        const qint64 version = root.requiredInt("version");
        // The newer-version check comes first, so version 2 reports kNewer while version 0 reports
        // damage.
        if (version > kVersion)
            throw LibraryImportError(kNewer, "version " + std::to_string(version));
        if (version < 1)
            throw JsonError("key \"version\" is " + std::to_string(version));
        (void)ranged(root, "exportedAtMs", 0, latestMs);

        const JsonArray items = root.requiredArray("items");
        const JsonArray history = root.requiredArray("history");
        // Counts are bounded before the reserves below, which therefore never exceed kMaxItems and
        // kMaxPlays.
        if (items.size() > kMaxItems || history.size() > kMaxPlays)
            throw LibraryImportError(kTooLarge, std::to_string(items.size()) + " items, " +
                                                    std::to_string(history.size()) + " plays");

        QSet<QString> keys;
        archive.items.reserve(items.size());
        size_t index = 0;
        for (const JsonObject &item : items.objects()) {
            where = "items[" + std::to_string(index++) + "]";
            LibraryEntry entry = decodeItem(item, latestMs);
            if (keys.contains(entry.key.text()))
                throw JsonError("the item \"" + entry.key.text().toStdString() + "\" is listed twice");
            keys.insert(entry.key.text());
            archive.items.push_back(std::move(entry));
        }

        where = "document";
        // A play is identified by its time and key: plays of two items at the same millisecond are
        // both kept, while one item twice at one millisecond is refused.
        std::set<std::pair<qint64, QString>> plays;
        archive.history.reserve(history.size());
        index = 0;
        for (const JsonObject &play : history.objects()) {
            where = "history[" + std::to_string(index++) + "]";
            const ListeningKey key = keyOf(play);
            // All items are read before any play, so a play's item may sit anywhere in "items".
            if (!keys.contains(key.text()))
                throw JsonError("a play of an item the file does not list");
            const qint64 at = ranged(play, "playedAtMs", kEarliestMs, latestMs);
            if (!plays.emplace(at, key.text()).second)
                throw JsonError("the play is listed twice");
            archive.history.push_back(ArchivedPlay{at, key});
        }
    } catch (const JsonError &e) {
        // A missing playCount in the third item gives a detail that begins "items[2]: ", followed
        // by the JsonError's text.
        damaged(where + ": " + e.what());
    }
    return archive;
}

} // namespace orvel
