/*
 * Keeps the CDN base addresses in preferences and in GlobalCdnConfig in step with a configuration
 * host. The stored bases are loaded first. The configuration document is fetched only when the
 * version number differs; its present fields are then stored and reloaded. A separately stored
 * pool of hosts counts failures and rotates to the least-failed one.
 */
#include "cdn_config_data_provider.h"

#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/cdn_config.h"
#include "models/cdn_version.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/json_reader.h"
#include "platform/preferences.h"

#include <limits>

namespace orvel {

namespace {

const QString kVersionKey = QString::fromLatin1(PREF_KEY_CDN_VERSION);
const QString kPoolKey = QString::fromLatin1(PREF_KEY_CDN_VERSION_URL_POOL);
const QString kCurrentKey = QString::fromLatin1(PREF_KEY_CDN_VERSION_URL);

// An empty body means "no document"; anything else must be a JSON object.
std::shared_ptr<JsonDocument> objectOrNothing(const QByteArray &body, const char *what)
{
    // Whitespace-only bodies also count as empty, so a blank reply yields no document rather than
    // a parse error.
    if (body.trimmed().isEmpty())
        return nullptr;
    auto doc = JsonDocument::parse(std::string_view(body.constData(), size_t(body.size())));
    if (!doc->isObject())
        throw JsonError(std::string(what) + " is not a JSON object");
    return doc;
}

} // namespace

std::optional<CdnVersion> CdnConfigDataProvider::decodeVersionDocument(const QByteArray &body)
{
    const auto doc = objectOrNothing(body, "version document");
    if (!doc)
        return std::nullopt;
    return CdnVersion::fromJson(doc->object());
}

std::optional<CdnConfig> CdnConfigDataProvider::decodeConfigDocument(const QByteArray &body)
{
    const auto doc = objectOrNothing(body, "configuration document");
    if (!doc)
        return std::nullopt;
    return CdnConfig::fromJson(doc->object());
}

std::vector<CdnVersionUrl> CdnConfigDataProvider::builtInPool()
{
    std::vector<CdnVersionUrl> pool;
    for (const QString &url : HostConfig::current().cdnVersionUrlPool)
        pool.push_back({url, 0});
    return pool;
}

std::vector<CdnVersionUrl> CdnConfigDataProvider::parseCdnVersionUrl(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return decodeObjectList<CdnVersionUrl>(std::string_view(bytes.constData(), size_t(bytes.size())),
                                           &CdnVersionUrl::fromJson);
}

QString CdnConfigDataProvider::encodeCdnVersionUrls(const std::vector<CdnVersionUrl> &pool)
{
    auto array = nlohmann::ordered_json::array();
    for (const auto &entry : pool)
        array.push_back(entry.toJson());
    return QString::fromStdString(array.dump());
}

std::optional<QString> CdnConfigDataProvider::countFailureAndChoose(std::vector<CdnVersionUrl> &pool,
                                                                   const std::optional<QString> &current)
{
    // Every entry equal to current gains one failure. The candidate is the first other entry with
    // the lowest count, since a strict < keeps the earliest on ties: with current=3, a=2, b=1 and
    // c=1, the result is b.
    const CdnVersionUrl *candidate = nullptr;
    for (auto &entry : pool) {
        if (current && entry.url == *current) {
            // A hand-edited count at the top of the range stays there.
            if (entry.failedCount < std::numeric_limits<int64_t>::max())
                ++entry.failedCount;
        } else if (!candidate || entry.failedCount < candidate->failedCount) {
            candidate = &entry;
        }
    }
    // There is no candidate when the pool is empty or holds only the current host.
    if (!candidate)
        return std::nullopt;
    return candidate->url;
}

void CdnConfigDataProvider::updateglobalCdnConfigFromPref(Preferences &store)
{
    CdnBases &bases = GlobalCdnConfig::values();
    // Only stored fields overwrite the holder; fields with no stored value keep what the holder
    // already had.
    for (const auto &field : cdnFields()) {
        if (auto value = store.getString(QString::fromLatin1(field.prefKey)))
            bases.*(field.member) = *value;
    }
}

QCoro::Task<> CdnConfigDataProvider::seedCdnVersionUrlPool()
{
    auto store = Preferences::open();
    if (store->getString(kPoolKey))
        co_return;
    store->setString(kPoolKey, encodeCdnVersionUrls(builtInPool()));
}

QCoro::Task<> CdnConfigDataProvider::fetchCdnConfigRemote()
{
    auto store = Preferences::open();
    // The stored bases are loaded before any request, so the holder is filled even if a request
    // below throws or the refresh returns early.
    updateglobalCdnConfigFromPref(*store);
    const std::optional<qint64> storedVersion = store->getInt(kVersionKey);
    const QString host = GlobalCdnConfig::values().cdnVersionUrl;

    const QUrl versionUrl = Http::https(host, kVersionPath);
    auto versionRequest = Http::get(versionUrl);
    const HttpReply versionReply = co_await std::move(versionRequest);
    const std::optional<CdnVersion> versionDoc = decodeVersionDocument(versionReply.body);
    if (!versionDoc)
        co_return;
    const CdnVersion version = *versionDoc;
    // A matching stored number means nothing is refetched. A missing number on both sides also
    // compares equal and skips the configuration fetch.
    if (version.cdnVersion == storedVersion)
        co_return;

    const QUrl configUrl = Http::https(host, kConfigPath);
    auto configRequest = Http::get(configUrl);
    const HttpReply configReply = co_await std::move(configRequest);
    // Only fields present in the document are written, in storeOrder; absent ones keep their
    // stored values.
    if (const std::optional<CdnConfig> configDoc = decodeConfigDocument(configReply.body)) {
        const CdnConfig &config = *configDoc;
        for (const auto &m : CdnConfig::storeOrder()) {
            if (const auto &value = config.*(m.member))
                store->setString(QString::fromLatin1(m.prefKey), *value);
        }
    }
    // The number is stored only once its configuration has been read and stored,
    // so a failed configuration fetch is tried again at the next start.
    if (version.cdnVersion)
        store->setInt(kVersionKey, *version.cdnVersion);
    // Reloading after the writes puts the new bases into the holder for this run.
    updateglobalCdnConfigFromPref(*store);
}

QCoro::Task<> CdnConfigDataProvider::updateCdnVersionUrls()
{
    auto store = Preferences::open();
    const std::optional<QString> current = store->getString(kCurrentKey);
    const std::optional<QString> poolText = store->getString(kPoolKey);
    // seedCdnVersionUrlPool is what stores a pool, so it has to have run before this can succeed.
    if (!poolText)
        throw JsonError("no configuration-host pool is stored");
    std::vector<CdnVersionUrl> pool = parseCdnVersionUrl(*poolText);

    const std::optional<QString> next = countFailureAndChoose(pool, current);
    // The pool is saved with the new count even when no other host exists, and in that case the
    // current host stays unchanged.
    store->setString(kPoolKey, encodeCdnVersionUrls(pool));
    if (next)
        store->setString(kCurrentKey, *next);
    co_return;
}

} // namespace orvel
