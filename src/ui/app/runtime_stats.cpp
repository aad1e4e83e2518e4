/*
 * Appends one compact JSON line to a file on each timer tick when the environment asks for it.
 * Each line holds the milliseconds since start, the number of objects in the window's scene, and
 * the bytes used by the picture cache folder.
 */
#include "runtime_stats.h"

#include "quick/image_network_factory.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace orvel {

namespace {

// Adds up the sizes of all files under the path, hidden files and subfolders included; a folder
// with no files gives 0.
qint64 folderBytes(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

RuntimeStats *RuntimeStats::startIfAsked(QQuickWindow *window, QObject *parent)
{
    const QString path = qEnvironmentVariable("ORVEL_STATS_FILE");
    if (path.isEmpty() || !window)
        return nullptr;
    bool ok = false;
    int interval = qEnvironmentVariableIntValue("ORVEL_STATS_INTERVAL_MS", &ok);
    // An unset or non-numeric value, or one below 100 ms, gives 60000; for example "50" gives one
    // minute.
    if (!ok || interval < 100)
        interval = 60000;
    return new RuntimeStats(window, path, interval, parent);
}

RuntimeStats::RuntimeStats(QQuickWindow *window, const QString &path, int intervalMs, QObject *parent)
    : QObject(parent), m_window(window), m_file(path)
{
    // If opening fails, the timer still runs, but write() returns at once on every tick.
    m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    m_clock.start();
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RuntimeStats::write);
    m_timer.start();
}

int RuntimeStats::sceneObjectCount(QQuickWindow *window)
{
    if (!window)
        return 0;
    // A visual child need not be a QObject child, and the other way round.
    QSet<const QObject *> seen;
    // Starts from the content item, which is counted too, and walks both QObject children and
    // visual child items; the seen set counts each object once.
    QList<QObject *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QObject *object = pending.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        pending += object->children();
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                pending << child;
        }
    }
    return int(seen.size());
}

void RuntimeStats::write()
{
    if (!m_file.isOpen())
        return;
    const QJsonObject line{
        {QStringLiteral("ms"), m_clock.elapsed()},
        {QStringLiteral("sceneObjects"), sceneObjectCount(m_window)},
        {QStringLiteral("pictureCacheBytes"), folderBytes(ImageNetworkFactory::cacheDirectory())},
    };
    // One object per line with a newline; the flush lets a reader see each line as soon as it is
    // written.
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}

} // namespace orvel
