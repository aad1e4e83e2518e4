#pragma once

#include "player/audio_player.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace orvel {

class AbpMarkBloc;
class SongModel;

// The logic of the player controls (seek slider, times, previous/play/next):
// mirrors the player's events into the display and the queue while open.
class PlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The queue the controls drive; set before open().
    Q_PROPERTY(orvel::SongModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY timesChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY timesChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY timesChanged)
    Q_PROPERTY(bool durationKnown READ durationKnown NOTIFY timesChanged)
    Q_PROPERTY(bool isSeeking READ isSeeking NOTIFY seekingChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playingChanged)
public:
    using Duration = std::chrono::milliseconds;

    explicit PlayerController(QObject *parent = nullptr);
    ~PlayerController() override;

    // Opening, in order: the model, the mark container into the model, the
    // player, the starting times, the subscriptions, then play when the model
    // is playing or `playOnOpen` is set.
    void open(SongModel *model, std::shared_ptr<AbpMarkBloc> marks, bool playOnOpen);
    // Opens on `model` and the mark container the model holds (from QML).
    Q_INVOKABLE void openModel(bool playOnOpen);
    [[nodiscard]] SongModel *model() const { return m_songData; }
    void setModel(SongModel *model);
    // Later events change nothing.
    Q_INVOKABLE void close();

    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragMoved(double value);
    Q_INVOKABLE void dragEnded(double value);

    QCoro::Task<> pause();
    QCoro::Task<> resume();

    [[nodiscard]] static QString formatDuration(std::optional<Duration> duration);
    // v = p / d in whole seconds when both are known, p >= 1 and p < d; else 0.
    [[nodiscard]] static double sliderValueFor(std::optional<Duration> position, std::optional<Duration> duration);
    // d × v seconds, rounded to the nearest second, halves away from zero.
    [[nodiscard]] static Duration positionForValue(Duration duration, double value);

    [[nodiscard]] double sliderValue() const { return sliderValueFor(m_position, m_duration); }
    [[nodiscard]] QString positionText() const { return formatDuration(m_position); }
    [[nodiscard]] QString durationText() const { return formatDuration(m_duration); }
    [[nodiscard]] bool isSeeking() const { return m_isSeeking; }
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] bool durationKnown() const { return m_duration.has_value(); }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] std::optional<Duration> position() const { return m_position; }
    [[nodiscard]] std::optional<Duration> duration() const { return m_duration; }

signals:
    void modelChanged();
    void timesChanged();
    void seekingChanged();
    void playingChanged();
    // Once per frame after the model changed (the play-now rule runs then).
    void redraw();

private:
    // Like a frame: model changes are drawn at most once per pass of the event loop.
    void scheduleDraw();
    void draw();
    void setSeeking(bool seeking);
    QCoro::Task<> seekTo(Duration position);

    QPointer<SongModel> m_songData;
    QPointer<AudioPlayer> m_audioPlayer;
    std::optional<Duration> m_position;
    std::optional<Duration> m_duration;
    bool m_isSeeking = false;
    bool m_open = false;
    QTimer m_frame;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace orvel
