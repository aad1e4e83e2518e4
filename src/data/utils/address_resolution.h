#pragma once

#include "config/global_cdn_config.h"
#include "config/host_config.h"

#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace orvel {

// An audio address that cannot be resolved (a daily-programme file name too
// short to hold a programme code and a date).
class AddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two stages that turn a catalogue address into the played one.
// Every function is pure: the built-in hosts, the CDN bases and the date come in
// as arguments, so tests inject them and the background worker passes the
// snapshot it was given.
namespace address {

// "Moving a file under X": everything before the last "/" is replaced by X, so
// the file name ends up directly under X.
[[nodiscard]] QString moveFileUnder(const QString &address, const QString &base);

// Stage 1 (fromJson only): an address on a retired host goes to the storage
// host that now holds the file. The seventeen rules, first match wins.
[[nodiscard]] QString rewriteLegacy(const QString &address, const HostConfig &hosts = HostConfig::current());

// Full-URI percent-encoding: everything but ASCII letters, digits and
// !#$&'()*+,-./:;=?@_~ becomes %XX of its UTF-8 bytes (upper-case hex). A "%"
// already present is encoded again.
[[nodiscard]] QString encodeFullUri(const QString &address);

// The voice-media address that a "wx" media id stands for.
[[nodiscard]] QString voiceMediaAddress(const QString &wx, const HostConfig &hosts = HostConfig::current());

// Stage 2: an address on an object-storage host goes to the CDN base that the
// bases name for that kind of content. The ten rules, first match wins. Throws
// AddressError for a daily-programme file name shorter than ten characters.
[[nodiscard]] QString pathFromCdnConfig(const QString &address, const CdnBases &bases, const QDateTime &now,
                                        const HostConfig &hosts = HostConfig::current());

} // namespace address

} // namespace orvel
