/*
 * Holds the listener's playback speed, loudness leveling and volume. Each is read from Preferences
 * at construction, stored again on every change, and pushed to the SongModel's AudioPlayer. The
 * class also runs a sleep timer. m_sleepTimer counts down only while playback runs. m_sleepClock
 * measures the time since the last resume, and m_sleepLeftMs holds what remained at the last
 * pause. m_ticker emits sleepRemainingChanged each second for the display. Sleeping at the end of
 * an episode uses the model's stop-after-current instead of a timer.
 */
#include "listening_options.h"

#include "platform/console.h"
#include "platform/preferences.h"
#include "player/audio_player.h"
#include "playback/song_model.h"

#include <QCoroTask>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel {

namespace {

const QString kSpeedKey = QStringLiteral("PLAYBACK_SPEED_PERCENT");
const QString kLevelingKey = QStringLiteral("LOUDNESS_LEVELING");
const QString kVolumeKey = QStringLiteral("PLAYBACK_VOLUME_PERCENT");
// The stored value and setSpeed are only accepted when they appear in this list.
constexpr int kSpeedPercents[] = {75, 100, 125, 150, 200};

bool isOffered(int percent)
{
    for (int p : kSpeedPercents)
        if (p == percent)
            return true;
    return false;
}

// Hands one choice to the player; a refusal is a console line, the choice stays.
template <typename Set>
QCoro::Task<> applyLogged(QPointer<SongModel> model, QString what, Set set)
{
    if (!model)
        co_return;
    try {
        auto task = set(model->audioPlayer());
        co_await std::move(task);
    } catch (...) {
        console(what + QStringLiteral(" not applied: ") + describeError(std::current_exception()));
    }
}

// A failed write is logged, and the in-memory value still changes for this run.
void store(const QString &key, qint64 value, const char *what)
{
    try {
        Preferences::open()->setInt(key, value);
    } catch (...) {
        console(QLatin1String(what) + QStringLiteral(" not stored: ") + describeError(std::current_exception()));
    }
}

} // namespace

ListeningOptions::ListeningOptions(SongModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    m_sleepTimer.setSingleShot(true);
    connect(&m_sleepTimer, &QTimer::timeout, this, &ListeningOptions::sleepNow);
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &ListeningOptions::sleepRemainingChanged);
    if (m_model) {
        connect(m_model, &SongModel::playingChanged, this, &ListeningOptions::followPlaying);
        // A stop after the current episode counts as the sleep only when
        // sleepAtEndOfCurrentEpisode armed it.
        connect(m_model, &SongModel::stoppedAfterCurrent, this, [this] {
            if (!m_sleepAtEnd)
                return;
            m_sleepAtEnd = false;
            emit sleepChanged();
            emit sleptNow();
        });
    }
    try {
        const auto prefs = Preferences::open();
        const auto stored = prefs->getInt(kSpeedKey);
        // For example, a stored 150 gives 1.5, while a stored 110 is not offered and leaves the
        // speed at its default.
        if (stored && isOffered(int(*stored)))
            m_speed = double(*stored) / 100.0;
        m_leveling = prefs->getInt(kLevelingKey).value_or(0) != 0;
        const auto volume = prefs->getInt(kVolumeKey);
        // A volume outside 0..maxVolume() is ignored, and the default stays.
        if (volume && *volume >= 0 && *volume <= maxVolume())
            m_volume = int(*volume);
    } catch (...) {
        console(QStringLiteral("listening options not read: ") + describeError(std::current_exception()));
    }
}

QVariantList ListeningOptions::speeds()
{
    QVariantList out;
    for (int p : kSpeedPercents)
        out << double(p) / 100.0;
    return out;
}

void ListeningOptions::setSpeed(double speed)
{
    // Speeds are compared as rounded percents, so 1.2499999 counts as 125 and matches 1.25.
    const int percent = int(std::lround(speed * 100.0));
    if (!isOffered(percent) || percent == int(std::lround(m_speed * 100.0)))
        return;
    m_speed = double(percent) / 100.0;
    store(kSpeedKey, percent, "playback speed");
    applySpeed();
    emit speedChanged();
}

void ListeningOptions::setLoudnessLeveling(bool on)
{
    if (on == m_leveling)
        return;
    m_leveling = on;
    store(kLevelingKey, on ? 1 : 0, "loudness leveling");
    applyLeveling();
    emit loudnessLevelingChanged();
}

int ListeningOptions::maxVolume()
{
    return AudioPlayer::kMaxVolumePercent;
}

void ListeningOptions::setVolume(int percent)
{
    // Out-of-range values are clamped rather than refused: -5 becomes 0.
    percent = std::clamp(percent, 0, maxVolume());
    if (percent == m_volume)
        return;
    m_volume = percent;
    store(kVolumeKey, percent, "volume");
    applyVolume();
    emit volumeChanged();
}

void ListeningOptions::applyStored()
{
    // Only values that differ from 1.0, off and 100 are sent, so a player still at those values
    // gets no calls.
    if (m_speed != 1.0)
        applySpeed();
    if (m_leveling)
        applyLeveling();
    if (m_volume != 100)
        applyVolume();
}

void ListeningOptions::applySpeed()
{
    applyLogged(m_model, QStringLiteral("speed"), [speed = m_speed](AudioPlayer &p) { return p.setSpeed(speed); });
}

void ListeningOptions::applyLeveling()
{
    applyLogged(m_model, QStringLiteral("loudness leveling"),
                [on = m_leveling](AudioPlayer &p) { return p.setLoudnessLeveling(on); });
}

void ListeningOptions::applyVolume()
{
    applyLogged(m_model, QStringLiteral("volume"), [v = m_volume](AudioPlayer &p) { return p.setVolume(v); });
}

int ListeningOptions::sleepRemainingMs() const
{
    if (!m_sleepArmed)
        return 0;
    // For example, 60000 ms left at resume with 15000 ms played since then gives 45000. While
    // paused, m_sleepLeftMs already holds the remainder.
    const qint64 left = m_sleepTimer.isActive() ? m_sleepLeftMs - m_sleepClock.elapsed() : m_sleepLeftMs;
    // The result is clamped because the property is an int and the clock may run past the
    // deadline.
    return int(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max()));
}

void ListeningOptions::followPlaying()
{
    if (!m_sleepArmed || !m_model)
        return;
    const bool playing = m_model->isPlaying();
    // Repeated playingChanged signals with no real change must not restart the clock or subtract
    // elapsed time twice.
    if (playing == m_sleepTimer.isActive())
        return;
    if (playing) {
        m_sleepClock.start();
        // QTimer takes an int, so a longer remainder is capped here.
        m_sleepTimer.start(int(std::min<qint64>(m_sleepLeftMs, std::numeric_limits<int>::max())));
        m_ticker.start();
    } else {
        // The time played since the resume is subtracted and kept, so the next resume continues
        // from it.
        m_sleepLeftMs = std::max<qint64>(0, m_sleepLeftMs - m_sleepClock.elapsed());
        m_sleepTimer.stop();
        m_ticker.stop();
    }
    emit sleepRemainingChanged();
}

void ListeningOptions::sleepAfterMinutes(int minutes)
{
    if (minutes > 0)
        sleepAfterMs(qint64(minutes) * 60 * 1000);
}

void ListeningOptions::sleepAfterMs(qint64 ms)
{
    if (ms <= 0)
        return;
    // A timed sleep replaces any pending sleep at the end of the episode.
    if (m_model)
        m_model->setStopAfterCurrent(false);
    m_sleepAtEnd = false;
    m_sleepArmed = true;
    m_sleepLeftMs = ms;
    m_sleepTimer.stop();
    m_ticker.stop();
    // Set while paused, it waits for playback to go on.
    followPlaying();
    emit sleepChanged();
    emit sleepRemainingChanged();
}

void ListeningOptions::sleepAtEndOfCurrentEpisode()
{
    // The end-of-episode sleep replaces any running timer, and the countdown reads 0 from now on.
    m_sleepTimer.stop();
    m_ticker.stop();
    m_sleepArmed = false;
    m_sleepAtEnd = true;
    if (m_model)
        m_model->setStopAfterCurrent(true);
    emit sleepChanged();
    emit sleepRemainingChanged();
}

void ListeningOptions::cancelSleep()
{
    if (!sleepActive())
        return;
    m_sleepTimer.stop();
    m_ticker.stop();
    m_sleepArmed = false;
    m_sleepAtEnd = false;
    if (m_model)
        m_model->setStopAfterCurrent(false);
    emit sleepChanged();
    emit sleepRemainingChanged();
}

// Called when the single-shot timer fires: playback is paused and the sleep is disarmed.
// m_sleepLeftMs is left as it was, but it goes unread while the sleep is disarmed.
void ListeningOptions::sleepNow()
{
    m_ticker.stop();
    m_sleepArmed = false;
    if (m_model)
        m_model->pausePlayback();
    emit sleepChanged();
    emit sleepRemainingChanged();
    emit sleptNow();
}

} // namespace orvel
