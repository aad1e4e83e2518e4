#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace orvel {

class SongModel;

// Where the listener left off: the queue (songs, index, where it came from)
// and the position, kept in the preference store at quit and every 10 s while
// playing, and put back paused at the next start. The live channel comes back
// without a position (it is rejoined live).
class QueueMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveIntervalMs = 10000;

    explicit QueueMemory(SongModel *model, QObject *parent = nullptr);

    // Writes the queue now (nothing is written for an empty queue; a stored one is kept).
    void save();
    // Puts a stored queue back, paused at its position; false when none or unreadable
    // (an unreadable one is dropped with a console line).
    bool restore();

private:
    QPointer<SongModel> m_model;
    QTimer m_timer;
};

} // namespace orvel
