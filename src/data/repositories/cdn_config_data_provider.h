#pragma once

#include "models/cdn_config.h"
#include "models/cdn_version.h"
#include "models/cdn_version_url.h"

#include <QByteArray>
#include <optional>

#include <QString>
#include <memory>
#include <vector>

#include <QCoroTask>

namespace orvel {

class Preferences;

// Reads and writes the stored CDN configuration, the remote version and
// configuration documents, and the configuration-host pool.
class CdnConfigDataProvider {
public:
    static inline const QString kVersionPath = QStringLiteral("/orvl-cdn-r2-version.json");
    static inline const QString kConfigPath = QStringLiteral("/orvl-cdn-r2.json");

    // Stores the built-in pool unless a pool is already stored.
    QCoro::Task<> seedCdnVersionUrlPool();
    // Loads the holder from the store, then refreshes it from the configuration
    // host when the version number changed.
    QCoro::Task<> fetchCdnConfigRemote();
    // Counts a failure against the current configuration host and makes the
    // least-failed other host current for the next start.
    QCoro::Task<> updateCdnVersionUrls();

    static void updateglobalCdnConfigFromPref(Preferences &store);
    // Throws JsonError when the text is not an array of {"failedCount": int, "url": text}.
    static std::vector<CdnVersionUrl> parseCdnVersionUrl(const QString &text);
    static QString encodeCdnVersionUrls(const std::vector<CdnVersionUrl> &pool);
    static std::vector<CdnVersionUrl> builtInPool();

    // Counts one failure against `current` in the pool and returns the
    // least-failed other host (the earliest on ties), if any.
    static std::optional<QString> countFailureAndChoose(std::vector<CdnVersionUrl> &pool,
                                                        const std::optional<QString> &current);

    // Reply bodies of the two documents: nullopt for an empty body; throws
    // JsonError for anything but a JSON object of the right form.
    static std::optional<CdnVersion> decodeVersionDocument(const QByteArray &body);
    static std::optional<CdnConfig> decodeConfigDocument(const QByteArray &body);
};

} // namespace orvel
