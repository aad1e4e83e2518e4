#pragma once

#include "audio_player.h"

#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace orvel {

// Signals the end of one request, exactly once. (Awaiting a signal that fires
// many times is unsafe: queued deliveries can outlive the awaiter.)
class PlayerRequestNotifier : public QObject {
    Q_OBJECT
signals:
    void settled();
};

// The real player, over libmpv: audio only, falls back through pipewire, pulse
// and alsa to a null output so a machine without a sound device still plays,
// TLS always verified (plus ORVEL_CA_FILE), network cache for streams.
class MpvAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    struct Options {
        // Decode as fast as possible with no audio device (tests).
        bool untimedNullOutput = false;
        // Decode as fast as possible into this file, as raw 16-bit mono
        // samples at the source's rate, instead of a device (tests).
        QString pcmOutputFile{};
    };

    // The audio filter of the loudness leveling (libavfilter's dynamic
    // normaliser; see mpv_audio_player.cpp for why this one).
    static const char *const kLevelingFilter;

    // libmpv is opened and started when the first file is loaded; when it cannot
    // be, that load and every later one fail with AudioPlayerError.
    explicit MpvAudioPlayer(Options options, QObject *parent = nullptr);
    explicit MpvAudioPlayer(QObject *parent = nullptr) : MpvAudioPlayer(Options{}, parent) {}
    ~MpvAudioPlayer() override;

    // The libmpv options the player starts with, in order (also what the
    // benchmark's bare libmpv client uses, so the two compare fairly).
    static std::vector<std::pair<std::string, std::string>> mpvOptions(Options options);

    QCoro::Task<> play(QString url, std::chrono::milliseconds start = {}) override;
    QCoro::Task<> setSourceUrl(QString url, std::chrono::milliseconds start = {}) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> setSpeed(double factor) override;
    QCoro::Task<> setLoudnessLeveling(bool on) override;
    QCoro::Task<> setVolume(int percent) override;
    [[nodiscard]] State state() const override { return m_state; }

private:
    struct Pending {
        QString error;
        bool done = false;
        std::unique_ptr<PlayerRequestNotifier> notifier = std::make_unique<PlayerRequestNotifier>();
    };
    QCoro::Task<> load(QString url, bool paused, std::chrono::milliseconds from);
    QCoro::Task<> awaitRequest(uint64_t token, std::shared_ptr<Pending> pending, QString what);
    uint64_t newRequest(uint64_t kind, std::shared_ptr<Pending> &pending);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void setState(State state);
    // Opens libmpv (once per process) and starts this player's core; throws
    // AudioPlayerError when either cannot be done.
    void start();
    void finish(uint64_t token, const QString &error);
    void command(const std::vector<std::string> &args, uint64_t replyToken);
    void setPauseAsync(bool paused, uint64_t replyToken);
    QCoro::Task<> setPaused(bool paused);
    // Sets a property of the running player and waits for its answer.
    QCoro::Task<> setProperty(const char *name, int format, void *value, QString what);

    Options m_options;
    QString m_startError;
    double m_speed = 1.0;
    bool m_leveling = false;
    int m_volume = 100;
    mpv_handle *m_mpv = nullptr;
    QPointer<MpvAudioPlayer> *m_wakeGuard = nullptr; // handed to libmpv's wakeup callback
    State m_state = State::Stopped;
    uint64_t m_nextToken = 1;
    std::map<uint64_t, std::shared_ptr<Pending>> m_pending; // by request token
    std::map<int64_t, uint64_t> m_loadByEntry;              // playlist entry → load token
    int64_t m_currentEntry = -1;
    std::optional<uint64_t> m_seekToken;   // seek accepted, waiting for playback to restart
    qint64 m_lastPositionMs = -1;
    bool m_untimed = false;
    bool m_stalled = false;
    static constexpr qint64 kBrokenEndMarginMs = 3000;
    qint64 m_durationMs = -1; // of the current file, once reported
    bool m_loaded = false;
    bool m_pauseWanted = false; // the pause state last asked for or reported

};

} // namespace orvel
