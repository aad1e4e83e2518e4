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
constexpr int kSpeedPercents[] = {75, 100, 125, 150, 200};

bool isOffered(int percent)
{
    for (int p : kSpeedPercents)
        if (p == percent)
            return true;
    return false;
}

QCoro::Task<> applySpeedLogged(QPointer<SongModel> model, double speed)
{
    if (!model)
        co_return;
    try {
        auto task = model->audioPlayer().setSpeed(speed);
        co_await std::move(task);
    } catch (...) {
        console(QStringLiteral("speed not applied: ") + describeError(std::current_exception()));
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
        connect(m_model, &SongModel::stoppedAfterCurrent, this, [this] {
            if (!m_sleepAtEnd)
                return;
            m_sleepAtEnd = false;
            emit sleepChanged();
            emit sleptNow();
        });
    }
    try {
        const auto stored = Preferences::open()->getInt(kSpeedKey);
        if (stored && isOffered(int(*stored)))
            m_speed = double(*stored) / 100.0;
    } catch (...) {
        console(QStringLiteral("playback speed not read: ") + describeError(std::current_exception()));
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
    const int percent = int(std::lround(speed * 100.0));
    if (!isOffered(percent) || percent == int(std::lround(m_speed * 100.0)))
        return;
    m_speed = double(percent) / 100.0;
    try {
        Preferences::open()->setInt(kSpeedKey, percent);
    } catch (...) {
        console(QStringLiteral("playback speed not stored: ") + describeError(std::current_exception()));
    }
    applySpeed();
    emit speedChanged();
}

void ListeningOptions::applyStoredSpeed()
{
    if (m_speed != 1.0)
        applySpeed();
}

void ListeningOptions::applySpeed()
{
    applySpeedLogged(m_model, m_speed);
}

int ListeningOptions::sleepRemainingMs() const
{
    if (!m_sleepTimer.isActive())
        return 0;
    return int(std::clamp<qint64>(m_sleepTotalMs - m_sleepClock.elapsed(), 0, std::numeric_limits<int>::max()));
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
    if (m_model)
        m_model->setStopAfterCurrent(false);
    m_sleepAtEnd = false;
    m_sleepTotalMs = ms;
    m_sleepClock.start();
    m_sleepTimer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    m_ticker.start();
    emit sleepChanged();
    emit sleepRemainingChanged();
}

void ListeningOptions::sleepAtEndOfCurrentEpisode()
{
    m_sleepTimer.stop();
    m_ticker.stop();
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
    m_sleepAtEnd = false;
    if (m_model)
        m_model->setStopAfterCurrent(false);
    emit sleepChanged();
    emit sleepRemainingChanged();
}

void ListeningOptions::sleepNow()
{
    m_ticker.stop();
    if (m_model)
        m_model->pausePlayback();
    emit sleepChanged();
    emit sleepRemainingChanged();
    emit sleptNow();
}

} // namespace orvel
