/*
 * Drives the player controls for one queue at a time. `open()` binds to the model and its player
 * and records every subscription in `m_connections`; `close()` cuts them all, and the lambdas also
 * check `m_open`. Player position, duration and state flow into `m_position`, `m_duration` and the
 * model. A drag on the slider sets the seeking state, which blocks player positions until the seek
 * finishes. Model changes are collected by a single-shot 16 ms timer into one `draw()`, which
 * emits `redraw`.
 */
#include "player_controller.h"

#include "platform/console.h"
#include "playback/song_model.h"

#include <cmath>

namespace orvel {

PlayerController::PlayerController(QObject *parent) : QObject(parent)
{
    // Single-shot, and `scheduleDraw` only starts it when idle. A burst of `changed` signals
    // within 16 ms therefore yields one draw.
    m_frame.setSingleShot(true);
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &PlayerController::draw);
}

PlayerController::~PlayerController()
{
    close();
}

void PlayerController::open(SongModel *model, std::shared_ptr<AbpMarkBloc> marks, bool playOnOpen)
{
    // Ignored while already open and for a null model; a second open needs `close()` first.
    if (m_open || !model)
        return;
    m_open = true;
    m_songData = model;
    model->setAbpMarkBloc(std::move(marks));
    m_audioPlayer = &model->audioPlayer();
    m_position = model->position();
    m_duration = model->duration();

    AudioPlayer *player = m_audioPlayer;
    m_connections.push_back(connect(player, &AudioPlayer::durationChanged, this, [this](qint64 ms) {
        if (!m_open)
            return;
        m_duration = Duration(ms);
        emit timesChanged();
    }));
    m_connections.push_back(connect(player, &AudioPlayer::positionChanged, this, [this](qint64 ms) {
        // While a drag is on, the slider shows the dragged position, so player reports are neither
        // displayed nor pushed to the model.
        if (!m_open || m_isSeeking)
            return;
        m_position = Duration(ms);
        m_songData->setPosition(*m_position);
        emit timesChanged();
    }));
    // Ends the seeking state begun by `dragStarted`, even if `seekTo` has not resumed yet.
    m_connections.push_back(
        connect(player, &AudioPlayer::seekCompleted, this, [this] { setSeeking(false); }));
    m_connections.push_back(connect(player, &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
        if (!m_open)
            return;
        // Stopped counts as a failure. Times drop to a known zero, shown as "0:00" rather than
        // "--:--", and the model's playing flag is left as it was.
        if (state != AudioPlayer::State::Stopped) {
            m_songData->setPlaying(state == AudioPlayer::State::Playing);
        } else {
            console(QStringLiteral("audioPlayer error"));
            m_duration = Duration(0);
            m_position = Duration(0);
            emit timesChanged();
        }
    }));
    m_connections.push_back(connect(model, &SongModel::changed, this, &PlayerController::scheduleDraw));
    m_connections.push_back(connect(model, &SongModel::playingChanged, this, &PlayerController::playingChanged));

    if (model->isPlaying() || playOnOpen) {
        if (auto song = model->currentSong())
            playLogged(model, *song);
    }
    // Drawn at once, not on the timer, so the first frame and the play-now rule do not wait 16 ms.
    draw();
    emit modelChanged();
    emit timesChanged();
    emit playingChanged();
}

void PlayerController::setModel(SongModel *model)
{
    // The model cannot be swapped while open; setting the same model again emits nothing.
    if (m_songData == model || m_open)
        return;
    m_songData = model;
    emit modelChanged();
}

void PlayerController::openModel(bool playOnOpen)
{
    if (SongModel *model = m_songData)
        open(model, model->abpMarkBloc(), playOnOpen);
}

void PlayerController::setSeeking(bool seeking)
{
    if (m_isSeeking == seeking)
        return;
    m_isSeeking = seeking;
    emit seekingChanged();
}

void PlayerController::close()
{
    // Safe to call repeatedly, and the destructor relies on that. The model and last times stay,
    // so `isPlaying` and the texts still answer after closing.
    m_open = false;
    m_frame.stop();
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
}

void PlayerController::scheduleDraw()
{
    if (m_open && !m_frame.isActive())
        m_frame.start();
}

void PlayerController::draw()
{
    if (!m_open || !m_songData)
        return;
    // While the now-playing list holds the flag, every redraw plays the current song.
    if (m_songData->playNow()) {
        if (auto song = m_songData->currentSong())
            playLogged(m_songData, *song);
    }
    emit redraw();
}

bool PlayerController::isPlaying() const
{
    return m_songData && m_songData->isPlaying();
}

void PlayerController::previous()
{
    if (m_open && m_songData)
        m_songData->previous();
}

void PlayerController::next()
{
    if (m_open && m_songData && m_songData->length() > 0)
        m_songData->next();
}

void PlayerController::playPause()
{
    if (!m_open || !m_songData)
        return;
    const auto current = m_songData->currentSong();
    // Pause wins whenever the model says it is playing. Plain resume needs a paused player that
    // still holds the current song's path.
    if (m_songData->isPlaying())
        pause();
    else if (!m_audioPlayer || m_audioPlayer->state() != AudioPlayer::State::Paused || !current ||
             current->path != m_songData->url())
        // Nothing of the current episode loaded to resume (it failed to open,
        // the player stopped, or the queue moved on while paused): play starts
        // the current episode, or the button would be dead or play another.
        m_songData->resumePlayback();
    else
        resume();
}

QCoro::Task<> PlayerController::pause()
{
    // The controller may be destroyed while the coroutine is suspended, so only `self` is touched
    // after the await.
    QPointer<PlayerController> self(this);
    try {
        auto task = m_audioPlayer->pause();
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("pause failed: ") + describeError(std::current_exception()));
        co_return;
    }
    // The model's playing flag changes only after the player succeeded; a failed pause leaves it
    // as it was.
    if (self && self->m_songData) {
        self->m_songData->setPlaying(false);
    }
}

QCoro::Task<> PlayerController::resume()
{
    QPointer<PlayerController> self(this);
    try {
        auto task = m_audioPlayer->resume();
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("resume failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (self && self->m_songData) {
        self->m_songData->setPlaying(true);
    }
}

void PlayerController::dragStarted()
{
    setSeeking(true);
}

void PlayerController::dragMoved(double value)
{
    // Before the duration is known there is no length to scale by.
    if (!m_duration)
        return;
    // Only the display moves while dragging; the player is sought once, in `dragEnded`.
    m_position = positionForValue(*m_duration, value);
    emit timesChanged();
}

void PlayerController::dragEnded(double value)
{
    // A live stream has no position to go to.
    if (!m_duration || !m_audioPlayer || (m_songData && m_songData->isLive())) {
        // The drag ends without a seek, so the display keeps the dragged value until the player
        // reports again.
        setSeeking(false);
        return;
    }
    m_position = positionForValue(*m_duration, value);
    emit timesChanged();
    // Not awaited. Seeking ends when the seek task returns or the player signals `seekCompleted`,
    // whichever comes first.
    seekTo(*m_position);
}

QCoro::Task<> PlayerController::seekTo(Duration position)
{
    QPointer<PlayerController> self(this);
    if (!m_songData)
        co_return;
    try {
        // Through the queue, which tells the listening record.
        auto task = m_songData->seek(position);
        co_await std::move(task);
    } catch (...) {
        // The dragged position stays on display until the next seek completes.
        console(QStringLiteral("seek failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (self)
        self->setSeeking(false);
}

QString PlayerController::formatDuration(std::optional<Duration> duration)
{
    if (!duration)
        return QStringLiteral("--:--");
    // The cast truncates: 125 900 ms gives 125 s, shown as "2:05".
    const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(*duration).count();
    const qint64 minutes = totalSeconds / 60;
    const qint64 seconds = totalSeconds % 60;
    return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

double PlayerController::sliderValueFor(std::optional<Duration> position, std::optional<Duration> duration)
{
    if (!position || !duration)
        return 0.0;
    const qint64 p = std::chrono::duration_cast<std::chrono::seconds>(*position).count();
    const qint64 d = std::chrono::duration_cast<std::chrono::seconds>(*duration).count();
    // For a position of 30 s and a duration of 120 s, this gives 0.25. A position under 1 s, or at
    // or past the end, gives 0.
    if (p >= 1 && p < d)
        return double(p) / double(d);
    return 0.0;
}

PlayerController::Duration PlayerController::positionForValue(Duration duration, double value)
{
    // The duration is cut to whole seconds first. For 125 900 ms at value 0.5, 125 × 0.5 = 62.5
    // rounds to 63 s.
    const qint64 d = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    // std::round rounds halves away from zero.
    return std::chrono::seconds(std::llround(std::round(double(d) * value)));
}

} // namespace orvel
