#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace orvel {

class SongModel;

// Where the listener left off: the queue (songs, index, where it came from,
// and where each entry of a plain list came from) and the position, kept in
// the preference store at quit, every 10 s while playing and after every edit
// of the queue, and put back paused at the next start. The live channel comes
// back without a position (it is rejoined live). The listening records are
// the truth for every item: the current one comes back at the later of the
// two positions (from the beginning when its record says played).
class QueueMemory : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveIntervalMs = 10000;

    explicit QueueMemory(SongModel *model, QObject *parent = nullptr);

    // Writes the queue now (nothing is written for an empty queue; a stored
    // one is kept, as the queue is empty before it is restored).
    void save();
    // Puts a stored queue back, paused at its position; false when none or unreadable
    // (an unreadable one is dropped with a console line).
    bool restore();

private:
    void saveEdited();

    QPointer<SongModel> m_model;
    QTimer m_timer;
};

} // namespace orvel
