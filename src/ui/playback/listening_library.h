#pragma once

#include "library/library_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvel {

// The listener's library for the application: owns the one LibraryStore,
// opened after the window's first frame, and tells its readers (the shelves,
// the rows' progress) when anything in it changed. Every write of the running
// application goes through here, on the UI thread.
class ListeningLibrary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's one library is MyApp.library")
    // False until opened, and for a run whose file could not be opened.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    // "收听历史" records plays while on; progress is kept either way.
    Q_PROPERTY(bool historyRecording READ historyRecording WRITE setHistoryRecording NOTIFY historyRecordingChanged)
public:
    explicit ListeningLibrary(QObject *parent = nullptr);
    ~ListeningLibrary() override;

    // Opens the store in `folder` (once; later calls change nothing).
    void open(const QString &folder = LibraryStore::defaultFolder());
    [[nodiscard]] bool isOpened() const { return m_store != nullptr; }
    [[nodiscard]] bool available() const { return m_store && m_store->isOpen(); }
    // The store, or null before open().
    [[nodiscard]] LibraryStore *store() const { return m_store.get(); }

    // The writes; each tells the readers. False when nothing was written.
    bool recordProgress(const ListeningKey &key, const ListenedItem &item, qint64 positionMs, qint64 durationMs,
                        ListeningEvent event);
    bool setPlayed(const ListeningKey &key, const ListenedItem &item, bool played);

    [[nodiscard]] bool historyRecording() const { return m_store ? m_store->historyRecording() : true; }
    void setHistoryRecording(bool on);
    // "清除历史": every play; the items' progress stays.
    Q_INVOKABLE bool clearHistory();

    // The library as one JSON file at `path` (a local path or a file: URL);
    // the listener's line of what was written or why not.
    Q_INVOKABLE QString exportLibrary(const QString &path) const;
    // Merges an export; the listener's line of what was taken or why nothing was.
    Q_INVOKABLE QString importLibrary(const QString &path);

signals:
    void availableChanged();
    void historyRecordingChanged();
    // A record changed (progress, a mark); `key` is its text.
    void recordChanged(const QString &key);
    // Many records or the history changed (an import, a cleared history, a new play).
    void libraryChanged();

private:
    std::unique_ptr<LibraryStore> m_store;
};

// A path a file dialog may give as a URL, as a local file path.
[[nodiscard]] QString localFilePath(const QString &pathOrUrl);

} // namespace orvel
