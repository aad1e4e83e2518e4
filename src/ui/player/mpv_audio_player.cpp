#include "mpv_audio_player.h"

#include "platform/console.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <vector>

#include <QCoroSignal>
#include <dlfcn.h>
#include <mpv/client.h>

namespace orvel {

namespace {

// Reply tokens carry the kind of request in their top bits.
constexpr uint64_t kLoad = 1ull << 60;
constexpr uint64_t kOther = 2ull << 60;
constexpr uint64_t kDurationQuery = 3ull << 60;
constexpr uint64_t kKindMask = 0xfull << 60;

// The player's TLS stack reads one CA file: the system bundle plus the extra CA.
QString caBundleWithExtra(const QString &extra)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(dir);
    QByteArray bundle;
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    if (system.open(QIODevice::ReadOnly))
        bundle = system.readAll() + '\n';
    QFile extraFile(extra);
    if (!extraFile.open(QIODevice::ReadOnly))
        return QString();
    bundle += extraFile.readAll();
    // Named by content: the player reads the file at every connection, so a
    // second Orvel trusting another CA must not replace this one's bundle.
    const QString path = dir + QStringLiteral("/player-ca-bundle-") +
                         QString::fromLatin1(QCryptographicHash::hash(bundle, QCryptographicHash::Sha256).toHex().left(16)) +
                         QStringLiteral(".pem");
    // Written aside and renamed: another Orvel starting at the same moment
    // must never read a half-written bundle (its TLS would fail).
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bundle) != bundle.size() || !out.commit())
        return QString();
    return path;
}

// libmpv and the ~190 libraries it brings are opened when the first file is
// loaded, not at start: they would double the time to the first frame and add
// a third to the memory of a session that plays nothing.
struct MpvLibrary {
    decltype(&::mpv_client_api_version) client_api_version = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_get_property_async) get_property_async = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    QString error; // why it could not be opened; empty when it was
};

MpvLibrary openLibrary()
{
    MpvLibrary l;
    void *handle = nullptr;
    for (const char *name : {"libmpv.so.2", "libmpv.so"}) {
        if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    }
    if (!handle) {
        l.error = QString::fromLocal8Bit(dlerror());
        return l;
    }
    bool complete = true;
    auto resolve = [&](auto &fn, const char *symbol) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, symbol));
        complete = complete && fn;
    };
    resolve(l.client_api_version, "mpv_client_api_version");
    resolve(l.command_async, "mpv_command_async");
    resolve(l.create, "mpv_create");
    resolve(l.error_string, "mpv_error_string");
    resolve(l.get_property_async, "mpv_get_property_async");
    resolve(l.initialize, "mpv_initialize");
    resolve(l.observe_property, "mpv_observe_property");
    resolve(l.set_option_string, "mpv_set_option_string");
    resolve(l.set_property_async, "mpv_set_property_async");
    resolve(l.set_wakeup_callback, "mpv_set_wakeup_callback");
    resolve(l.terminate_destroy, "mpv_terminate_destroy");
    resolve(l.wait_event, "mpv_wait_event");
    if (!complete) {
        l.error = QStringLiteral("libmpv lacks a function this player needs");
    } else {
        // The event and node layouts are those of the headers built against.
        const unsigned long version = l.client_api_version();
        if (MPV_CLIENT_API_VERSION >> 16 != version >> 16 || version < MPV_CLIENT_API_VERSION)
            l.error = QStringLiteral("libmpv client API %1.%2 does not match %3.%4")
                          .arg(version >> 16).arg(version & 0xffff)
                          .arg(MPV_CLIENT_API_VERSION >> 16).arg(MPV_CLIENT_API_VERSION & 0xffff);
    }
    if (!l.error.isEmpty())
        dlclose(handle); // nothing of it was used
    return l;
}

// Opened once per process, on the UI thread, when a player first starts.
const MpvLibrary &lib()
{
    static const MpvLibrary library = openLibrary();
    return library;
}

} // namespace

// Loudness leveling. libavfilter's dynamic normaliser (dynaudnorm) rather
// than the EBU R128 normaliser (loudnorm): loudnorm in its one-pass form looks
// 3 s ahead and works at 192 kHz (about three times the processor time of
// decoding a speech mp3, measured with the player writing to a file), while
// dynaudnorm works at the source's rate for little more than decoding. Its
// gain follows 250 ms frames smoothed over 15 of them (about 1.9 s ahead), so
// a quiet speaker within a programme is lifted too, not only a quiet
// recording. Peaks go to 0.9; the gain stops at 30x (29.5 dB), enough for a
// recording 26 dB below another to end within 2 dB of it; frames below
// -66 dBFS (the hiss of a pause) are not lifted.
const char *const MpvAudioPlayer::kLevelingFilter = "lavfi=[dynaudnorm=f=250:g=15:p=0.9:m=30:t=0.0005]";

MpvAudioPlayer::MpvAudioPlayer(Options options, QObject *parent) : AudioPlayer(parent), m_options(options) {}

std::vector<std::pair<std::string, std::string>> MpvAudioPlayer::mpvOptions(Options options)
{
    std::vector<std::pair<std::string, std::string>> list;
    auto set = [&list](const char *name, const QString &value) { list.emplace_back(name, value.toStdString()); };
    set("config", QStringLiteral("no"));
    set("terminal", QStringLiteral("no"));
    set("input-default-bindings", QStringLiteral("no"));
    set("load-scripts", QStringLiteral("no"));
    set("ytdl", QStringLiteral("no"));
    set("vid", QStringLiteral("no"));
    set("audio-display", QStringLiteral("no"));
    set("idle", QStringLiteral("yes"));
    set("keep-open", QStringLiteral("no"));
    set("cache", QStringLiteral("yes"));
    set("demuxer-max-bytes", QStringLiteral("32MiB"));
    set("tls-verify", QStringLiteral("yes"));
    set("audio-pitch-correction", QStringLiteral("yes"));
    // Quiet recordings in noisy places: up to 150 %.
    set("volume-max", QString::number(kMaxVolumePercent));
    const QString extraCa = qEnvironmentVariable("ORVEL_CA_FILE");
    if (!extraCa.isEmpty()) {
        const QString bundle = caBundleWithExtra(extraCa);
        if (bundle.isEmpty())
            console(QStringLiteral("audio player: cannot read trusted CA file ") + extraCa);
        else
            set("tls-ca-file", bundle);
    }
    if (!options.pcmOutputFile.isEmpty()) {
        set("ao", QStringLiteral("pcm"));
        set("ao-pcm-file", options.pcmOutputFile);
        set("ao-pcm-waveheader", QStringLiteral("no"));
        set("audio-format", QStringLiteral("s16"));
        set("audio-channels", QStringLiteral("mono"));
    } else if (options.untimedNullOutput) {
        set("ao", QStringLiteral("null"));
        set("ao-null-untimed", QStringLiteral("yes"));
    } else {
        set("ao", QStringLiteral("pipewire,pulse,alsa,null"));
    }
    return list;
}

void MpvAudioPlayer::start()
{
    if (m_mpv)
        return;
    if (!m_startError.isEmpty())
        throw AudioPlayerError(m_startError.toStdString());
    if (!lib().error.isEmpty()) {
        m_startError = QStringLiteral("audio player cannot be started: ") + lib().error;
        console(m_startError);
        throw AudioPlayerError(m_startError.toStdString());
    }
    m_mpv = lib().create();
    if (!m_mpv) {
        m_startError = QStringLiteral("audio player cannot be created");
        throw AudioPlayerError(m_startError.toStdString());
    }
    for (const auto &[name, value] : mpvOptions(m_options))
        lib().set_option_string(m_mpv, name.c_str(), value.c_str());
    m_untimed = m_options.untimedNullOutput || !m_options.pcmOutputFile.isEmpty();
    // Choices made before the player started.
    lib().set_option_string(m_mpv, "speed", QString::number(m_speed, 'g', 6).toUtf8().constData());
    lib().set_option_string(m_mpv, "volume", QByteArray::number(m_volume).constData());
    if (m_leveling)
        lib().set_option_string(m_mpv, "af", kLevelingFilter);
    if (lib().initialize(m_mpv) < 0) {
        lib().terminate_destroy(m_mpv);
        m_mpv = nullptr;
        m_startError = QStringLiteral("audio player cannot be started");
        throw AudioPlayerError(m_startError.toStdString());
    }
    lib().observe_property(m_mpv, 0, "duration", MPV_FORMAT_DOUBLE);
    lib().observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
    lib().observe_property(m_mpv, 0, "pause", MPV_FORMAT_FLAG);
    lib().observe_property(m_mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    m_wakeGuard = new QPointer<MpvAudioPlayer>(this);
    lib().set_wakeup_callback(
        m_mpv,
        [](void *data) {
            // Called on a libmpv thread: hop to the owner's thread.
            auto *guard = static_cast<QPointer<MpvAudioPlayer> *>(data);
            if (MpvAudioPlayer *player = guard->data())
                QMetaObject::invokeMethod(player, &MpvAudioPlayer::drainEvents, Qt::QueuedConnection);
        },
        m_wakeGuard);
}

MpvAudioPlayer::~MpvAudioPlayer()
{
    if (!m_mpv)
        return;
    lib().set_wakeup_callback(m_mpv, nullptr, nullptr);
    lib().terminate_destroy(m_mpv);
    m_mpv = nullptr;
    delete m_wakeGuard;
    // Waiting callers learn that their request ended with the player.
    const auto pending = m_pending;
    for (const auto &entry : pending)
        finish(entry.first, QStringLiteral("audio player closed"));
}

void MpvAudioPlayer::command(const std::vector<std::string> &args, uint64_t replyToken)
{
    std::vector<const char *> argv;
    for (const auto &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int rc = lib().command_async(m_mpv, replyToken, argv.data());
    if (rc < 0)
        finish(replyToken, QString::fromUtf8(lib().error_string(rc)));
}

uint64_t MpvAudioPlayer::newRequest(uint64_t kind, std::shared_ptr<Pending> &pending)
{
    const uint64_t token = kind | m_nextToken++;
    pending = std::make_shared<Pending>();
    m_pending[token] = pending;
    return token;
}

QCoro::Task<> MpvAudioPlayer::awaitRequest(uint64_t token, std::shared_ptr<Pending> pending, QString what)
{
    Q_UNUSED(token);
    if (!pending->done) {
        auto settled = qCoro(pending->notifier.get(), &PlayerRequestNotifier::settled);
        co_await std::move(settled);
    }
    if (!pending->error.isEmpty())
        throw AudioPlayerError((what + ": " + pending->error).toStdString());
}

void MpvAudioPlayer::finish(uint64_t token, const QString &error)
{
    auto it = m_pending.find(token);
    if (it == m_pending.end())
        return;
    const std::shared_ptr<Pending> pending = it->second;
    m_pending.erase(it);
    pending->done = true;
    pending->error = error;
    emit pending->notifier->settled();
}

QCoro::Task<> MpvAudioPlayer::load(QString url, bool paused, std::chrono::milliseconds from)
{
    start();
    std::shared_ptr<Pending> pending;
    const uint64_t token = newRequest(kLoad, pending);
    // Asynchronous, like every call here: a synchronous one waits for the
    // player's core, which can be busy opening a slow or silent address.
    // Requests are carried out in order, so the file opens with this pause state.
    m_pauseWanted = paused;
    int flag = paused ? 1 : 0;
    lib().set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    std::vector<std::string> args{"loadfile", url.toStdString(), "replace"};
    if (from.count() > 0) {
        // The file's own start option: it opens there, not at 0:00 and then seeks.
        // Client API 2.3 put a playlist index before the options.
        if (lib().client_api_version() >= MPV_MAKE_VERSION(2, 3))
            args.emplace_back("-1");
        args.push_back("start=" + QString::number(double(from.count()) / 1000.0, 'f', 3).toStdString());
    }
    command(args, token);
    auto wait = awaitRequest(token, pending, QStringLiteral("cannot play ") + url);
    co_await std::move(wait);
}

QCoro::Task<> MpvAudioPlayer::play(QString url, std::chrono::milliseconds start)
{
    auto task = load(url, false, start);
    co_await std::move(task);
}

QCoro::Task<> MpvAudioPlayer::setSourceUrl(QString url, std::chrono::milliseconds start)
{
    auto task = load(url, true, start);
    co_await std::move(task);
}

void MpvAudioPlayer::setPauseAsync(bool paused, uint64_t replyToken)
{
    m_pauseWanted = paused;
    int flag = paused ? 1 : 0;
    const int rc = lib().set_property_async(m_mpv, replyToken, "pause", MPV_FORMAT_FLAG, &flag);
    if (rc < 0)
        finish(replyToken, QString::fromUtf8(lib().error_string(rc)));
}

QCoro::Task<> MpvAudioPlayer::setPaused(bool paused)
{
    // A file still opening takes the pause state too: a listener who pauses
    // while a slow episode opens must not hear it start a moment later.
    const bool opening = std::any_of(m_pending.begin(), m_pending.end(),
                                     [](const auto &p) { return (p.first & kKindMask) == kLoad; });
    if (!m_loaded && !opening)
        throw AudioPlayerError(paused ? "nothing to pause" : "nothing to resume");
    std::shared_ptr<Pending> pending;
    const uint64_t token = newRequest(kOther, pending);
    setPauseAsync(paused, token);
    QPointer<MpvAudioPlayer> self(this);
    auto wait = awaitRequest(token, pending, paused ? QStringLiteral("pause") : QStringLiteral("resume"));
    co_await std::move(wait);
    // The property event follows later; callers expect the state once this returns.
    if (self && self->m_loaded)
        self->setState(paused ? State::Paused : State::Playing);
}

QCoro::Task<> MpvAudioPlayer::pause()
{
    auto task = setPaused(true);
    co_await std::move(task);
}

QCoro::Task<> MpvAudioPlayer::resume()
{
    auto task = setPaused(false);
    co_await std::move(task);
}

QCoro::Task<> MpvAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (!m_loaded)
        throw AudioPlayerError("nothing to seek");
    std::shared_ptr<Pending> pending;
    const uint64_t token = newRequest(kOther, pending);
    m_seekToken = token;
    const std::string seconds = std::to_string(double(position.count()) / 1000.0);
    command({"seek", seconds, "absolute+exact"}, token);
    auto wait = awaitRequest(token, pending, QStringLiteral("seek"));
    co_await std::move(wait);
}

QCoro::Task<> MpvAudioPlayer::setProperty(const char *name, int format, void *value, QString what)
{
    std::shared_ptr<Pending> pending;
    const uint64_t token = newRequest(kOther, pending);
    const int rc = lib().set_property_async(m_mpv, token, name, mpv_format(format), value);
    if (rc < 0)
        finish(token, QString::fromUtf8(lib().error_string(rc)));
    auto wait = awaitRequest(token, pending, what);
    co_await std::move(wait);
}

QCoro::Task<> MpvAudioPlayer::setSpeed(double factor)
{
    if (!(factor >= 0.25 && factor <= 4.0))
        throw AudioPlayerError("speed out of range");
    m_speed = factor;
    // Not started yet: the speed is an option of the start.
    if (!m_mpv)
        co_return;
    // The player's own tempo filter keeps the pitch ("audio-pitch-correction").
    double value = factor;
    auto task = setProperty("speed", MPV_FORMAT_DOUBLE, &value, QStringLiteral("speed"));
    co_await std::move(task);
}

QCoro::Task<> MpvAudioPlayer::setLoudnessLeveling(bool on)
{
    m_leveling = on;
    if (!m_mpv)
        co_return;
    // The filter chain is replaced while playing: a moment of the buffered
    // audio is dropped, nothing else.
    const char *filter = on ? kLevelingFilter : "";
    auto task = setProperty("af", MPV_FORMAT_STRING, &filter, QStringLiteral("loudness leveling"));
    co_await std::move(task);
}

QCoro::Task<> MpvAudioPlayer::setVolume(int percent)
{
    if (percent < 0 || percent > kMaxVolumePercent)
        throw AudioPlayerError("volume out of range");
    m_volume = percent;
    if (!m_mpv)
        co_return;
    double value = percent;
    auto task = setProperty("volume", MPV_FORMAT_DOUBLE, &value, QStringLiteral("volume"));
    co_await std::move(task);
}

void MpvAudioPlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void MpvAudioPlayer::drainEvents()
{
    while (m_mpv) {
        mpv_event *event = lib().wait_event(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvAudioPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        const uint64_t token = event.reply_userdata;
        if (event.error < 0) {
            if (m_seekToken == token)
                m_seekToken.reset();
            finish(token, QString::fromUtf8(lib().error_string(event.error)));
            break;
        }
        if ((token & kKindMask) == kLoad) {
            const auto *reply = static_cast<const mpv_event_command *>(event.data);
            // The reply names the playlist entry the load created.
            if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list *map = reply->result.u.list;
                for (int i = 0; i < map->num; ++i) {
                    if (std::string_view(map->keys[i]) == "playlist_entry_id" &&
                        map->values[i].format == MPV_FORMAT_INT64)
                        m_loadByEntry[map->values[i].u.int64] = token;
                }
            }
        }
        // A seek is done when playback restarts, not when the command is accepted.
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        if (event.reply_userdata == kDurationQuery && event.error >= 0 && prop &&
            prop->format == MPV_FORMAT_DOUBLE && prop->data)
            emit durationChanged(m_durationMs = qint64(std::llround(*static_cast<const double *>(prop->data) * 1000.0)));
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        finish(event.reply_userdata,
               event.error < 0 ? QString::fromUtf8(lib().error_string(event.error)) : QString());
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_currentEntry = start->playlist_entry_id;
        m_loaded = false;
        m_lastPositionMs = -1;
        m_durationMs = -1;
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        m_loaded = true;
        auto it = m_loadByEntry.find(m_currentEntry);
        const uint64_t token = it == m_loadByEntry.end() ? 0 : it->second;
        if (it != m_loadByEntry.end())
            m_loadByEntry.erase(it);
        // Loads issued before this one were replaced before they opened.
        for (auto p = m_pending.begin(); p != m_pending.end();) {
            const uint64_t t = p->first;
            ++p;
            if ((t & kKindMask) == kLoad && t < token)
                finish(t, QStringLiteral("replaced by a later source"));
        }
        // The state first: whoever awaited the load reads it when resumed.
        setState(m_pauseWanted ? State::Paused : State::Playing);
        if (token)
            finish(token, QString());
        // Property reports are merged: a short file can open and end before its
        // duration is reported. Ask for it once per file, without waiting.
        lib().get_property_async(m_mpv, kDurationQuery, "duration", MPV_FORMAT_DOUBLE);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        auto it = m_loadByEntry.find(end->playlist_entry_id);
        if (it != m_loadByEntry.end()) {
            // Ended before it ever opened.
            const uint64_t token = it->second;
            m_loadByEntry.erase(it);
            const bool failed = end->reason == MPV_END_FILE_REASON_ERROR;
            // The file it replaced has stopped too: unless a later load is on
            // its way, nothing plays any more (the state said playing, and the
            // queue waited for an end that never came).
            const bool later = std::any_of(m_pending.begin(), m_pending.end(), [token](const auto &p) {
                return (p.first & kKindMask) == kLoad && p.first > token;
            });
            if (failed && !later)
                setState(State::Stopped);
            finish(token, failed ? QString::fromUtf8(lib().error_string(end->error))
                                 : QStringLiteral("replaced by a later source"));
            break;
        }
        if (end->playlist_entry_id != m_currentEntry)
            break;
        m_loaded = false;
        if (m_seekToken) {
            finish(*m_seekToken, QStringLiteral("playback ended"));
            m_seekToken.reset();
        }
        if (m_stalled) {
            m_stalled = false;
            emit stalledChanged(false);
        }
        // A cut connection ends the file as if it were complete. With real-time
        // output the position is known to a fraction of a second, so an end
        // seconds before the duration is a broken stream, not the end.
        if (end->reason == MPV_END_FILE_REASON_EOF && !m_untimed && m_durationMs > 0 && m_lastPositionMs >= 0
            && m_lastPositionMs < m_durationMs - kBrokenEndMarginMs) {
            setState(State::Stopped);
            emit streamBroken(m_lastPositionMs);
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            // Reports are merged while the player is busy: a file that ends may
            // never have told its last position. At the end, it is the duration.
            if (m_durationMs >= 0 && m_lastPositionMs != m_durationMs) {
                m_lastPositionMs = m_durationMs;
                emit positionChanged(m_durationMs);
            }
            setState(State::Completed);
            emit completed();
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString message = QString::fromUtf8(lib().error_string(end->error));
            setState(State::Stopped);
            emit errorOccurred(message);
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_seekToken) {
            const uint64_t token = *m_seekToken;
            m_seekToken.reset();
            finish(token, QString());
            emit seekCompleted();
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        const std::string_view name(prop->name);
        if (prop->format == MPV_FORMAT_DOUBLE && prop->data) {
            const double value = *static_cast<const double *>(prop->data);
            const auto ms = qint64(std::llround(value * 1000.0));
            if (name == "duration") {
                m_durationMs = ms;
                emit durationChanged(ms);
            } else if (name == "time-pos") {
                // A few reports a second are plenty for a seconds display.
                if (m_lastPositionMs < 0 || std::llabs(ms - m_lastPositionMs) >= 200) {
                    m_lastPositionMs = ms;
                    emit positionChanged(ms);
                }
            }
        } else if (name == "paused-for-cache" && prop->format == MPV_FORMAT_FLAG && prop->data) {
            const bool stalled = *static_cast<const int *>(prop->data) != 0;
            if (stalled != m_stalled) {
                m_stalled = stalled;
                emit stalledChanged(stalled);
            }
        } else if (name == "pause" && prop->format == MPV_FORMAT_FLAG && prop->data) {
            m_pauseWanted = *static_cast<const int *>(prop->data) != 0;
            if (m_loaded)
                setState(m_pauseWanted ? State::Paused : State::Playing);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace orvel
