/*
 * Stands in for the audio player in tests. Each override appends a readable line to `calls`, can
 * throw once through `refuse`, and moves `current` through setState, which emits stateChanged as a
 * listener would see it. play() can be suspended on the released signal until the test calls
 * release(), so a test can observe what happens between asking to play and playing.
 */
#pragma once

#include "player/audio_player.h"

#include <QStringList>

#include <QCoroSignal>

namespace orvel::test {

// A player the tests drive by hand: records calls, can refuse or hold a play,
// and emits the events a real player would.
class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    // Each entry is the operation followed by its argument, such as "play a.mp3 from 5000", "speed
    // 1.5" or "leveling on"; tests compare the list word for word.
    QStringList calls;
    bool refuse = false;      // the next operation throws
    bool holdPlay = false;    // play() waits for release()
    State current = State::Stopped;

    // " from 5000" for a file opened at 5 s, "" at its beginning.
    static QString from(std::chrono::milliseconds start)
    {
        return start.count() > 0 ? QStringLiteral(" from ") + QString::number(start.count()) : QString();
    }

    QCoro::Task<> play(QString url, std::chrono::milliseconds start = {}) override
    {
        calls << "play " + url + from(start);
        // std::exchange clears the flag before throwing, so only the one next operation fails and
        // the following one succeeds.
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        if (holdPlay) {
            // Waits for the next released signal; a release() emitted before play() gets here is
            // not remembered, so the test must call it after play has started.
            auto released = qCoro(this, &FakeAudioPlayer::released);
            co_await std::move(released);
        }
        // Playing is set only after any hold ends, so a held play still reports the previous
        // state.
        setState(State::Playing);
    }
    QCoro::Task<> setSourceUrl(QString url, std::chrono::milliseconds start = {}) override
    {
        calls << "source " + url + from(start);
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        // A new source leaves the player paused, never playing.
        setState(State::Paused);
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << "pause";
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        setState(State::Paused);
        co_return;
    }
    QCoro::Task<> resume() override
    {
        calls << "resume";
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        setState(State::Playing);
        co_return;
    }
    // seek, speed, leveling and volume only record and may refuse; they leave the state as it is.
    QCoro::Task<> seek(std::chrono::milliseconds position) override
    {
        calls << "seek " + QString::number(position.count());
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        co_return;
    }
    QCoro::Task<> setSpeed(double factor) override
    {
        calls << "speed " + QString::number(factor);
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        co_return;
    }
    QCoro::Task<> setLoudnessLeveling(bool on) override
    {
        calls << (on ? QStringLiteral("leveling on") : QStringLiteral("leveling off"));
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        co_return;
    }
    QCoro::Task<> setVolume(int percent) override
    {
        calls << "volume " + QString::number(percent);
        if (std::exchange(refuse, false))
            throw AudioPlayerError("refused");
        co_return;
    }
    State state() const override { return current; }

    // Public so tests can push any state; it emits even when the state does not change.
    void setState(State s)
    {
        current = s;
        emit stateChanged(s);
    }
    void release() { emit released(); }

signals:
    void released();
};

} // namespace orvel::test
