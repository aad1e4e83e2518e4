#pragma once

#include "downloads/downloads.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <QCoroTask>

namespace orvel {

class OfflineLibrary;

// The length a host announces for an address without sending the file: a
// HEAD, or where HEAD is refused or says nothing, a GET of its first byte
// (the total of its Content-Range, or the length of a 200 that ignored the
// range, cut off after its headers). Over the shared network access and its
// TLS rules; https only. nullopt when the host does not say.
QCoro::Task<std::optional<qint64>> announcedLength(QUrl url);

// Where a list is shown, from the records QML holds (each null, or not of its
// type, where none): an album's list is the album's even with a presenter.
[[nodiscard]] ListeningContext listContext(const QVariant &album, const QVariant &category, const QVariant &artist);

// One song of a list as a download: its row's file name, the context and its
// place in the list.
[[nodiscard]] SongDownload listDownload(const Song &song, qint64 index, const ListeningContext &context);

// A list's songs as the downloads of "下载全部", in its order, each with the
// context it is listed in and the file name its row's button gives it (the
// album title's for an album's songs, presenter and date for a presenter's).
[[nodiscard]] QList<SongDownload> listDownloads(const std::vector<Song> &songs, const ListeningContext &context);

// "下载全部" for one list (an album's songs, a presenter's day list, a Bible
// book's chapters in one edition): the items not yet downloaded nor on their
// way, how large they are (asked of their hosts, two at a time), the
// confirmation, then the batch (two at a time, one overall progress in the
// downloads panel; a failed item stays there to be tried again).
class DownloadPlan : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MyApp.planDownloads")
    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    // Items to download.
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Items left out: already downloaded or being downloaded.
    Q_PROPERTY(int skipped READ skipped CONSTANT)
    Q_PROPERTY(qint64 knownBytes READ knownBytes NOTIFY changed)
    // Items whose host did not say how large they are.
    Q_PROPERTY(int unknownCount READ unknownCount NOTIFY changed)
    // "下载 12 集，共 230.0 MB？" (see confirmationText()).
    Q_PROPERTY(QString confirmationText READ confirmationText NOTIFY changed)
public:
    static inline const QString kNothingLeft = QStringLiteral("已全部下载");
    static constexpr int kParallel = 2;

    // `items` in the list's order; each keeps its place in it (listIndex).
    DownloadPlan(QList<SongDownload> items, Downloads *downloads, const OfflineLibrary *library,
                 QObject *parent = nullptr);

    // Asks the hosts for the lengths; `changed` follows each answer.
    void measure();

    [[nodiscard]] bool measuring() const { return m_measuring; }
    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] int skipped() const { return m_skipped; }
    [[nodiscard]] qint64 knownBytes() const;
    [[nodiscard]] int unknownCount() const;
    [[nodiscard]] const QList<SongDownload> &items() const { return m_items; }

    // "下载 12 集，共 230.0 MB？"; "下载 12 集，共 200.0 MB（2 集大小未知）？";
    // "下载 12 集，大小未知？"; kNothingLeft when there is nothing to download.
    // Until every host answered, the sizes so far.
    [[nodiscard]] QString confirmationText() const;

    // Starts the batch (once); returns how many were asked for.
    Q_INVOKABLE int start();

signals:
    void changed();

private:
    QCoro::Task<> measureFrom(int worker);

    QList<SongDownload> m_items;
    std::vector<std::optional<qint64>> m_lengths;
    std::vector<bool> m_asked;
    QPointer<Downloads> m_downloads;
    int m_skipped = 0;
    int m_next = 0;
    int m_workers = 0;
    bool m_measuring = false;
    bool m_started = false;
};

} // namespace orvel
