#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <stdexcept>

#include <QCoroTask>

namespace orvel {

class AudioPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The audio player the queue and the controls drive. Operations finish when the
// player has done them and throw AudioPlayerError when it cannot. Every signal
// is delivered on the thread that owns the player (the UI thread).
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused, Completed };
    Q_ENUM(State)

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Loads the address and starts playing at `start`; finishes once the
    // file is open. The file opens at `start` itself, so nothing before it is
    // heard (a seek after opening would let its first moment through).
    virtual QCoro::Task<> play(QString url, std::chrono::milliseconds start = {}) = 0;
    // Loads the address at `start` without starting playback.
    virtual QCoro::Task<> setSourceUrl(QString url, std::chrono::milliseconds start = {}) = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    // Finishes when the seek has been carried out (seekCompleted follows).
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // Playback speed (1.0 normal), pitch kept; holds for every later file.
    virtual QCoro::Task<> setSpeed(double factor) = 0;
    // Evens out quiet and loud recordings; holds for every later file.
    virtual QCoro::Task<> setLoudnessLeveling(bool on) = 0;
    // Volume in percent, 0 to kMaxVolumePercent (above 100 amplifies).
    virtual QCoro::Task<> setVolume(int percent) = 0;
    static constexpr int kMaxVolumePercent = 150;

    [[nodiscard]] virtual State state() const = 0;

signals:
    void durationChanged(qint64 milliseconds);
    void positionChanged(qint64 milliseconds);
    void seekCompleted();
    void stateChanged(orvel::AudioPlayer::State state);
    // The current file played to its end.
    void completed();
    // The current file could not be played (or stopped playing) because of an error.
    void errorOccurred(const QString &message);
    // The player waits for data of the current file (true) or has it again (false).
    void stalledChanged(bool stalled);
    // The current file's stream broke off short of its end; `positionMs` is
    // where playback had got to. The file is closed.
    void streamBroken(qint64 positionMs);
};

} // namespace orvel
