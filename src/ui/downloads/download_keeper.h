#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace orvel {

class Downloads;

// Keeps the downloads that have not ended (Downloads::pending) in a small JSON
// file beside the library file, rewritten whenever they change and at quit,
// so they go on at the next start. A file, not a table: it is replaced whole
// at every change, and a lost or unreadable one only costs the transfers it
// named, never the library.
class DownloadKeeper : public QObject {
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("downloads-pending.json");

    // `filePath`: where the list is kept (see defaultPath).
    DownloadKeeper(Downloads *downloads, QString filePath, QObject *parent = nullptr);

    // kFileName in the library's folder.
    [[nodiscard]] static QString defaultPath();

    // Starts keeping: every later change is written. Call once, after resume().
    void watch();
    // Writes what has not ended now (at every change once watched).
    bool save() const;
    // At quit: writes it a last time and stops watching, so the downloads
    // that the quit suspends are kept as they were, not as they are torn down.
    // Before watch() it writes nothing: the last run's list stays.
    void finish();
    // Goes on with each download kept by an earlier run (through the queue,
    // two at a time), then removes the staging files of those folders that no
    // kept download names. Returns how many went on.
    int resume();

private:
    QPointer<Downloads> m_downloads;
    QString m_path;
    bool m_watching = false;
};

} // namespace orvel
