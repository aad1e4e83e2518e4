#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvel {

class SongModel;

// What a listener sets for a whole session rather than for one song: the
// playback speed (pitch kept), the loudness leveling ("音量均衡") and the
// volume (up to 150 %), each remembered across starts, and the sleep timer,
// which pauses after some minutes of playback (the countdown stands still
// while paused) or at the end of the current episode.
class ListeningOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's one instance is MyApp.listening")
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    Q_PROPERTY(bool sleepActive READ sleepActive NOTIFY sleepChanged)
    Q_PROPERTY(bool sleepAtEndOfEpisode READ sleepAtEndOfEpisode NOTIFY sleepChanged)
    Q_PROPERTY(int sleepRemainingMs READ sleepRemainingMs NOTIFY sleepRemainingChanged)
    // Off by default; takes effect at once, also while playing.
    Q_PROPERTY(bool loudnessLeveling READ loudnessLeveling WRITE setLoudnessLeveling NOTIFY loudnessLevelingChanged)
    // Percent, 0 to maxVolume; 100 at first.
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(int maxVolume READ maxVolume CONSTANT)
public:
    explicit ListeningOptions(SongModel *model, QObject *parent = nullptr);

    [[nodiscard]] double speed() const { return m_speed; }
    // One of `speeds`; anything else is ignored.
    void setSpeed(double speed);
    [[nodiscard]] static QVariantList speeds();

    [[nodiscard]] bool loudnessLeveling() const { return m_leveling; }
    void setLoudnessLeveling(bool on);
    [[nodiscard]] int volume() const { return m_volume; }
    // Clamped to 0..maxVolume.
    void setVolume(int percent);
    [[nodiscard]] static int maxVolume();

    [[nodiscard]] bool sleepActive() const { return m_sleepArmed || m_sleepAtEnd; }
    [[nodiscard]] bool sleepAtEndOfEpisode() const { return m_sleepAtEnd; }
    [[nodiscard]] int sleepRemainingMs() const;

    Q_INVOKABLE void sleepAfterMinutes(int minutes);
    Q_INVOKABLE void sleepAfterMs(qint64 ms);
    Q_INVOKABLE void sleepAtEndOfCurrentEpisode();
    Q_INVOKABLE void cancelSleep();

    // Applies the remembered speed, leveling and volume to the player (at
    // start-up); what is at its default is left alone.
    void applyStored();

signals:
    void speedChanged();
    void loudnessLevelingChanged();
    void volumeChanged();
    void sleepChanged();
    void sleepRemainingChanged();
    // The timer paused playback.
    void sleptNow();

private:
    void sleepNow();
    void applySpeed();
    void applyLeveling();
    void applyVolume();
    // Counts down while the queue plays, stands still while it does not.
    void followPlaying();

    QPointer<SongModel> m_model;
    double m_speed = 1.0;
    bool m_leveling = false;
    int m_volume = 100;
    QTimer m_sleepTimer;
    QTimer m_ticker;
    QElapsedTimer m_sleepClock; // since the countdown last went on
    qint64 m_sleepLeftMs = 0;   // what was left when it last went on or stood still
    bool m_sleepArmed = false;  // a countdown is set, running or standing still
    bool m_sleepAtEnd = false;
};

} // namespace orvel
