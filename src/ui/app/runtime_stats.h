#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;

namespace orvel {

// Figures a long run is watched by, written only when ORVEL_STATS_FILE names a
// file (the soak driver in bench/ sets it): every ORVEL_STATS_INTERVAL_MS
// (default a minute), one JSON line with the objects in the window's scene and
// the picture cache's size on disk. Resident memory, descriptors and threads
// the driver reads from /proc itself.
class RuntimeStats : public QObject {
public:
    // Starts writing when asked to by the environment; nullptr otherwise.
    static RuntimeStats *startIfAsked(QQuickWindow *window, QObject *parent);

    // The objects of the scene under the window: its items and their QObject
    // children (delegates, models, handlers), each counted once.
    [[nodiscard]] static int sceneObjectCount(QQuickWindow *window);

private:
    RuntimeStats(QQuickWindow *window, const QString &path, int intervalMs, QObject *parent);
    void write();

    QPointer<QQuickWindow> m_window;
    QFile m_file;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace orvel
