// orvel-catalog: checks catalogue files with the application's own decoders and
// shows how catalogue addresses resolve, for content maintainers.
#include "config/global_cdn_config.h"
#include "config/host_config.h"
#include "models/album.h"
#include "models/album_category.h"
#include "models/artist.h"
#include "models/artist_category.h"
#include "models/artist_past.h"
#include "models/bible_book.h"
#include "models/bible_chapter.h"
#include "models/bible_verse.h"
#include "models/song.h"
#include "platform/json_reader.h"
#include "utils/address_resolution.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

using namespace orvel;
using Json = nlohmann::ordered_json;

namespace {

// Printed to stdout for --help or -h with exit 0, and to stderr with exit 2 when no arguments are
// given or after any UsageError.
const char *kUsage =
    "usage:\n"
    "  orvel-catalog check KIND FILE...\n"
    "      KIND: songs, sermon-songs, albums, album-categories, artists, artist-categories,\n"
    "            artist-pasts, bible-books, bible-chapters, bible-verses\n"
    "  orvel-catalog songs [--sermon] [--config FILE] [--now YYYY-MM-DDTHH:MM] FILE\n"
    "  orvel-catalog resolve [--config FILE] [--now YYYY-MM-DDTHH:MM] ADDRESS...\n"
    "  orvel-catalog hosts\n";

// Separates mistakes in the command line from runtime failures, so that main can print the usage
// text and return 2 for these and return 1 for everything else.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void out(const std::string &line)
{
    // The explicit byte count writes the whole string, including any embedded NUL characters,
    // instead of stopping at the first one as fputs would.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void err(const std::string &line)
{
    // Keeps diagnostics on stderr so stdout holds only results, for example one resolved path per
    // line from resolve.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

// The message carries the path and Qt's error text. In check and resolve this exception is caught
// for each item, but in songs and applyConfig it reaches main and gives exit 1.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return file.readAll();
}

std::string_view view(const QByteArray &bytes)
{
    // Nothing is copied, so the view is valid only while the QByteArray lives unchanged. In check,
    // the temporary from readFile survives until the end of the full expression that uses it.
    return {bytes.constData(), size_t(bytes.size())};
}

// Accepts only a non-empty run of ASCII digits: "12" passes, while "", "-1" and "1a" fail. The
// length is not limited, so a passing value may still be too large for an int.
bool isDecimal(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Decodes a whole file of one kind; throws JsonError naming the element and key.
using Checker = std::function<size_t(const QByteArray &)>;

// Wraps a per-object decoder into a Checker that decodes the whole list and keeps only the record
// count.
template <typename T, typename F>
Checker checker(F decode)
{
    return [decode](const QByteArray &bytes) { return decodeObjectList<T>(view(bytes), decode).size(); };
}

const std::map<std::string, Checker> &checkers(const CdnBases &bases, const QDateTime &now)
{
    // The table is static but refilled on every call. The lambdas capture bases and now by
    // reference, so the caller's objects must outlive every use of the returned table.
    static std::map<std::string, Checker> table;
    table = {
        {"songs", checker<Song>([&](const JsonObject &o) { return Song::fromJson(o, bases, now); })},
        {"sermon-songs", checker<Song>([&](const JsonObject &o) { return Song::fromJsonQYOfficial(o, bases, now); })},
        {"albums", checker<Album>(&Album::fromJson)},
        {"album-categories", checker<AlbumCategory>(&AlbumCategory::fromJson)},
        {"artists", checker<Artist>(&Artist::fromJson)},
        {"artist-categories", checker<ArtistCategory>(&ArtistCategory::fromJson)},
        {"artist-pasts", checker<ArtistPast>(&ArtistPast::fromJson)},
        {"bible-books", checker<BibleBook>(&BibleBook::fromJson)},
        {"bible-chapters", checker<BibleChapter>(&BibleChapter::fromJson)},
        // The verse screens read "book" and "chapter" as decimal numbers.
        {"bible-verses", checker<BibleVerse>([](const JsonObject &o) {
             // Runs the normal decoder first, so its key errors are reported before the digit
             // checks.
             BibleVerse v = BibleVerse::fromJson(o);
             if (!isDecimal(v.book))
                 throw JsonError("key \"book\" must hold decimal digits");
             if (!isDecimal(v.chapter))
                 throw JsonError("key \"chapter\" must hold decimal digits");
             return v;
         })},
    };
    return table;
}

// Defaults are fixed when the object is constructed: the built-in CDN bases and the current local
// time. rest collects the non-option arguments in their original order.
struct Options {
    CdnBases bases = CdnBases::defaults();
    QDateTime now = QDateTime::currentDateTime();
    bool sermon = false;
    QStringList rest;
};

// --config: a JSON object with any of the seventeen bases; others keep their defaults.
void applyConfig(const QString &path, CdnBases &bases)
{
    // Read and parse errors are plain exceptions, so a bad config file ends in exit 1 rather than
    // a usage error.
    const QByteArray bytes = readFile(path);
    auto doc = JsonDocument::parse(view(bytes));
    const JsonObject config = doc->object();
    // Only keys matching a known CDN field name with a text value are applied; any other key is
    // ignored, and each member is set through its member pointer.
    for (const auto &field : cdnFields()) {
        if (auto value = config.optionalText(field.name))
            bases.*(field.member) = *value;
    }
}

// Options may appear anywhere and are handled left to right. Each --config file overwrites only
// the fields it names, and the last --now wins. When --sermon is not allowed, it falls through to
// the unknown-option branch, as does a bare "--".
Options parseOptions(const QStringList &args, bool allowSermon)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == "--config" || a == "--now") {
            if (i + 1 >= args.size())
                throw UsageError(a.toStdString() + " needs a value");
            const QString value = args[++i];
            if (a == "--config") {
                applyConfig(value, o.bases);
            } else {
                // Requires two-digit fields, a literal T and no seconds. With no zone in the
                // format, Qt yields a local time.
                o.now = QDateTime::fromString(value, QStringLiteral("yyyy-MM-ddTHH:mm"));
                if (!o.now.isValid())
                    throw UsageError("--now must be a local time YYYY-MM-DDTHH:MM, not " + value.toStdString());
            }
        } else if (a == "--sermon" && allowSermon) {
            o.sermon = true;
        } else if (a.startsWith("--")) {
            throw UsageError("unknown option " + a.toStdString());
        } else {
            o.rest << a;
        }
    }
    return o;
}

Json optionalJson(const std::optional<QString> &v)
{
    // This non-template overload matches optional<QString> exactly, so it is chosen over the
    // template and converts the text to a UTF-8 std::string. An empty optional becomes JSON null.
    return v ? Json(v->toStdString()) : Json(nullptr);
}

template <typename T>
Json optionalJson(const std::optional<T> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

Json songJson(const Song &s)
{
    // ordered_json keeps insertion order, so every line has the same key order. Every key is
    // always present, with null standing for an absent value.
    Json j;
    j["id"] = s.id;
    j["path"] = s.path.toStdString();
    j["time"] = optionalJson(s.time);
    j["title"] = optionalJson(s.title);
    j["artistId"] = optionalJson(s.artistId);
    j["artistName"] = optionalJson(s.artistName);
    j["albumId"] = optionalJson(s.albumId);
    j["albumName"] = optionalJson(s.albumName);
    j["albumtitle"] = optionalJson(s.albumtitle);
    j["textContent"] = optionalJson(s.textContent);
    j["chapterId"] = optionalJson(s.chapterId);
    j["bookId"] = optionalJson(s.bookId);
    j["wx"] = optionalJson(s.wx);
    j["html"] = optionalJson(s.html);
    j["avatar_sq"] = optionalJson(s.avatar_sq);
    j["hasArtistHtml"] = optionalJson(s.hasArtistHtml);
    j["hasAlbumHtml"] = optionalJson(s.hasAlbumHtml);
    return j;
}

// Options are never parsed here, so check always uses the default bases and the current time.
// Arguments after KIND are all treated as file names, even ones starting with "--".
int check(const QStringList &args)
{
    if (args.size() < 2)
        throw UsageError("check needs a KIND and at least one FILE");
    const Options defaults;
    const auto &table = checkers(defaults.bases, defaults.now);
    auto it = table.find(args[0].toStdString());
    if (it == table.end())
        throw UsageError("unknown KIND " + args[0].toStdString());
    int failures = 0;
    // Each file is decoded independently, and one failure does not stop the rest. Results and
    // errors both go to stdout, and the exit code is 1 if any file failed.
    for (const QString &file : args.mid(1)) {
        try {
            const size_t n = it->second(readFile(file));
            out(file.toStdString() + ": ok, " + std::to_string(n) + " records");
        } catch (const std::exception &e) {
            ++failures;
            out(file.toStdString() + ": " + e.what());
        }
    }
    return failures == 0 ? 0 : 1;
}

int songs(const QStringList &args)
{
    const Options o = parseOptions(args, true);
    if (o.rest.size() != 1)
        throw UsageError("songs needs exactly one FILE");
    const QByteArray bytes = readFile(o.rest[0]);
    // The whole list is decoded before anything is printed, so a bad record yields no partial
    // output. The error reaches main and gives exit 1.
    const auto list = decodeObjectList<Song>(view(bytes), [&](const JsonObject &obj) {
        return o.sermon ? Song::fromJsonQYOfficial(obj, o.bases, o.now) : Song::fromJson(obj, o.bases, o.now);
    });
    for (const Song &s : list)
        out(songJson(s).dump());
    return 0;
}

int resolve(const QStringList &args)
{
    const Options o = parseOptions(args, false);
    if (o.rest.isEmpty())
        throw UsageError("resolve needs at least one ADDRESS");
    int failures = 0;
    for (const QString &a : o.rest) {
        try {
            // Each address is first rewritten from its legacy form, then percent-encoded, and only
            // then resolved against the bases and time. A failure is reported on stderr, and the
            // remaining addresses are still processed.
            const QString encoded = address::encodeFullUri(address::rewriteLegacy(a));
            out(address::pathFromCdnConfig(encoded, o.bases, o.now).toStdString());
        } catch (const std::exception &e) {
            ++failures;
            err(a.toStdString() + ": " + e.what());
        }
    }
    return failures == 0 ? 0 : 1;
}

int hosts()
{
    // Takes no options, so the bases shown are always the built-in defaults, never a --config
    // file. Extra arguments are ignored.
    const HostConfig &h = HostConfig::current();
    Json j;
    const std::pair<const char *, const QString *> constants[] = {
        {"partnerStorageHost", &h.partnerStorageHost},
        {"makerStorageHost", &h.makerStorageHost},
        {"dailyAudioStorageHost", &h.dailyAudioStorageHost},
        {"xinYiBenStorageHost", &h.xinYiBenStorageHost},
        {"quorinStorageHost", &h.quorinStorageHost},
        {"legacyBibleHost", &h.legacyBibleHost},
        {"legacyStaticBase", &h.legacyStaticBase},
        {"legacyRadioResourcePrefix", &h.legacyRadioResourcePrefix},
        {"legacyOnTheGoPrefix", &h.legacyOnTheGoPrefix},
        {"legacyPartnerMediaBase", &h.legacyPartnerMediaBase},
        {"legacyDailySite", &h.legacyDailySite},
        {"legacyExpositionBase", &h.legacyExpositionBase},
        {"legacyStationBase", &h.legacyStationBase},
        {"legacyOtherMediaBase", &h.legacyOtherMediaBase},
        {"makerWebsiteBase", &h.makerWebsiteBase},
        {"voiceMediaHost", &h.voiceMediaHost},
        {"liveStreamAddress", &h.liveStreamAddress},
        {"searchApiHost", &h.searchApiHost},
        {"analyticsHostLabel", &h.analyticsHostLabel},
    };
    for (const auto &[name, value] : constants)
        j[name] = value->toStdString();
    Json pool = Json::array();
    for (const QString &url : h.cdnVersionUrlPool)
        pool.push_back(url.toStdString());
    // The pool keeps its stored order. The CDN base fields are added after it and would overwrite
    // any key with the same name.
    j["cdnVersionUrlPool"] = pool;
    const CdnBases bases = CdnBases::defaults();
    for (const auto &field : cdnFields())
        j[field.name] = (bases.*(field.member)).toStdString();
    out(j.dump(2));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Exit codes are 0 for success or help, 1 for processing failures, and 2 for usage errors,
    // including an empty command line.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // takeFirst removes the command, so each handler sees only its own arguments.
    const QString command = args.takeFirst();
    try {
        if (command == "check")
            return check(args);
        if (command == "songs")
            return songs(args);
        if (command == "resolve")
            return resolve(args);
        if (command == "hosts")
            return hosts();
        throw UsageError("unknown command " + command.toStdString());
    } catch (const UsageError &e) {
        err(std::string("orvel-catalog: ") + e.what());
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception &e) {
        err(std::string("orvel-catalog: ") + e.what());
        return 1;
    }
}
