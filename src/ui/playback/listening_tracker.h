#pragma once

#include "playback/queued_item.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace orvel {

class ListeningLibrary;
class SongModel;

// Keeps the listening record of the item the player holds: Start when it
// begins to play (once per load; a resume after a pause is no new play),
// Progress every 10 s of playback, Seek, Pause, End at its end, and Stop when
// another item takes its place and at quit. Positions are the player's, so a
// process killed while playing loses at most the last 10 s. It also tells the
// queue where an item's record stands, so a started item resumes there.
class ListeningTracker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kProgressIntervalMs = 10000;

    ListeningTracker(SongModel *model, ListeningLibrary *library, QObject *parent = nullptr);

    // Where the playing item got to, written now (at quit).
    void stop();

private:
    struct Current {
        QueuedItem item;
        bool started = false;   // Start written for this load
        qint64 positionMs = 0;  // the player's position, once trustworthy
        qint64 writtenMs = 0;   // position of the last write
    };

    void onLeaving();
    void onLoaded(qint64 startMs);
    void onPlaying();
    void onPosition(qint64 ms);
    void onSought(qint64 ms);
    void onEnded();
    void write(ListeningEvent event, qint64 positionMs);

    QPointer<SongModel> m_model;
    QPointer<ListeningLibrary> m_library;
    std::optional<Current> m_current;
    qint64 m_durationMs = 0;
};

} // namespace orvel
