/*
 * Wraps the one LibraryStore. Each method checks available() first, forwards the write to the
 * store, and emits a narrow signal (recordChanged) or a broad one (libraryChanged), depending on
 * how much changed. localFilePath lets export and import take a file: URL from a dialog.
 */
#include "listening_library.h"

#include <QUrl>

namespace orvel {

QString localFilePath(const QString &pathOrUrl)
{
    if (pathOrUrl.startsWith(QLatin1String("file:")))
        return QUrl(pathOrUrl).toLocalFile();
    return pathOrUrl;
}

ListeningLibrary::ListeningLibrary(QObject *parent) : QObject(parent) {}

ListeningLibrary::~ListeningLibrary() = default;

void ListeningLibrary::open(const QString &folder)
{
    // m_store stays set even when its file failed to open. A failed open is therefore not retried,
    // and available() stays false.
    if (m_store)
        return;
    m_store = std::make_unique<LibraryStore>(folder);
    // The readers are told only when the file actually opened. A failed open leaves every signal
    // quiet.
    if (m_store->isOpen()) {
        emit availableChanged();
        emit historyRecordingChanged();
        emit libraryChanged();
    }
}

bool ListeningLibrary::recordProgress(const ListeningKey &key, const ListenedItem &item, qint64 positionMs,
                                      qint64 durationMs, ListeningEvent event)
{
    if (!available() || !m_store->recordProgress(key, item, positionMs, durationMs, event))
        return false;
    // A play adds a line to the history; other events only move the record.
    if (event == ListeningEvent::Start)
        emit libraryChanged();
    else
        emit recordChanged(key.text());
    return true;
}

bool ListeningLibrary::setPlayed(const ListeningKey &key, const ListenedItem &item, bool played)
{
    if (!available() || !m_store->setPlayed(key, item, played))
        return false;
    emit recordChanged(key.text());
    return true;
}

void ListeningLibrary::setHistoryRecording(bool on)
{
    // Setting the current value is a no-op, and the signal waits until the store accepts the
    // change.
    if (!available() || on == m_store->historyRecording())
        return;
    if (m_store->setHistoryRecording(on))
        emit historyRecordingChanged();
}

bool ListeningLibrary::clearHistory()
{
    if (!available() || !m_store->clearHistory())
        return false;
    emit libraryChanged();
    return true;
}

QString ListeningLibrary::exportLibrary(const QString &path) const
{
    if (!available())
        return QStringLiteral("收听记录不可用，无法导出");
    // Success and failure both come back as the result's message text.
    return m_store->exportTo(localFilePath(path)).message();
}

QString ListeningLibrary::importLibrary(const QString &path)
{
    if (!available())
        return QStringLiteral("收听记录不可用，没有导入任何记录");
    const LibraryImportResult result = m_store->importFrom(localFilePath(path));
    // A refused import, or one that took nothing, leaves the readers unnotified.
    if (!result.refusal && (result.itemsTaken > 0 || result.playsAdded > 0))
        emit libraryChanged();
    return result.message();
}

} // namespace orvel
