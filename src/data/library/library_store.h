#pragma once

#include "library_archive.h"
#include "listening_record.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvel {

// What an import took, or why it took nothing.
struct LibraryImportResult {
    std::optional<QString> refusal; // set: nothing changed
    int itemsTaken = 0;             // new items, or newer records of known ones
    int itemsKept = 0;              // items whose record here was as new or newer
    int playsAdded = 0;

    // The listener's line: the refusal, or what was taken.
    [[nodiscard]] QString message() const;
};

struct LibraryExportResult {
    std::optional<QString> failure; // set: no file written
    int items = 0;
    int plays = 0;

    [[nodiscard]] QString message() const;
};

// The listener's library: a record per item (where they got to, played or
// not, when, how often), the history of plays and the library's settings, in
// one SQLite file through Qt SQL.
//
// The file is `library.db` in the folder ORVEL_DATA_DIR names, otherwise in
// the desktop's data location. It is kept in WAL mode with synchronous=NORMAL:
// a commit is in the file once it returns, so a killed process loses nothing
// that was written; only a power cut can take the last commits, never the
// file's consistency. Each write is one short transaction begun IMMEDIATE, so
// a second connection (another process included) waits for it up to the busy
// timeout instead of writing alongside. A file that is not a database or fails
// its quick check is moved aside (`library.db.damaged-<time>`), a new one is
// made and one console line says so. A file from a newer version is left as it
// is and the store stays closed for the run.
//
// One connection, used on the thread that made the store. While it is closed
// every write does nothing and returns false, every read returns nothing.
class LibraryStore {
public:
    static constexpr int kBusyTimeoutMs = 2000;
    static inline const QString kFileName = QStringLiteral("library.db");

    // ORVEL_DATA_DIR when set, otherwise the desktop's data location.
    [[nodiscard]] static QString defaultFolder();

    explicit LibraryStore(const QString &folder = defaultFolder());
    ~LibraryStore();
    LibraryStore(const LibraryStore &) = delete;
    LibraryStore &operator=(const LibraryStore &) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QString path() const { return m_path; }

    // The clock of every write (milliseconds since the epoch); tests fix it.
    void setClock(std::function<qint64()> nowMs);
    [[nodiscard]] qint64 nowMs() const;

    // The open connection, for the stores that keep their own tables in this
    // file (follows); invalid while the store is closed. Same thread as the store.
    [[nodiscard]] QSqlDatabase database() const { return m_open ? m_db : QSqlDatabase(); }

    // One event of the item the queue plays, written at once in one
    // transaction (see nextListeningState for the rules). Start also counts a
    // play and, unless history recording is off, adds it to the history. The
    // song and context are stored when the item is new, at Start and at marks.
    bool recordProgress(const ListeningKey &key, const ListenedItem &item, qint64 positionMs, qint64 durationMs,
                        ListeningEvent event);
    // "标为已听" / "标为未听".
    bool setPlayed(const ListeningKey &key, const ListenedItem &item, bool played);

    // Plays stop being added to the history while this is off; progress is still kept.
    [[nodiscard]] bool historyRecording() const { return m_historyRecording; }
    bool setHistoryRecording(bool on);
    bool clearHistory();

    [[nodiscard]] std::optional<ListeningRecord> record(const ListeningKey &key) const;
    // The records of many items in one query (the rows of a list); items
    // without a record are left out.
    [[nodiscard]] QHash<ListeningKey, ListeningRecord> records(const QList<ListeningKey> &keys) const;
    // "继续收听": started items, the most recently heard first.
    [[nodiscard]] std::vector<LibraryEntry> continueListening(int limit) const;
    // "收听历史": plays, newest first; `beforeMs` pages on to older ones.
    [[nodiscard]] std::vector<HistoryEntry> history(int limit, std::optional<qint64> beforeMs = {}) const;

    // The whole library as one JSON file (written whole or not at all).
    [[nodiscard]] LibraryExportResult exportTo(const QString &filePath) const;
    // Merges an export in one transaction: of two records of an item the newer
    // (by its last change) wins; plays already here are not added again.
    [[nodiscard]] LibraryImportResult importFrom(const QString &filePath);
    [[nodiscard]] LibraryImportResult importArchive(const LibraryArchive &archive);

private:
    enum class OpenResult { Ready, Damaged, Failed };
    [[nodiscard]] OpenResult openFile();
    void close();
    void moveAside(const QString &reason);
    [[nodiscard]] bool migrate();
    [[nodiscard]] std::optional<LibraryArchive> snapshot() const;

    QString m_folder;
    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    bool m_historyRecording = true;
    std::function<qint64()> m_nowMs;
};

} // namespace orvel
