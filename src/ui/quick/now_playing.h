#pragma once

#include "config/global_cdn_config.h"
#include "library/listening_context.h"
#include "sharing/share_sheet.h"
#include "sharing/share_util.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace orvel {

class SongModel;

// What the play page and the record views show of the queue's current song:
// the record picture, the transition tag, the two lines, which text and share
// buttons exist, and their actions. Follows the queue at every change.
class NowPlaying : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvel::SongModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(QString recordPicture READ recordPicture NOTIFY changed)
    Q_PROPERTY(QString transitionTag READ transitionTag NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(QString sourceLine READ sourceLine NOTIFY changed)
    Q_PROPERTY(bool hasHtml READ hasHtml NOTIFY changed)
    Q_PROPERTY(bool hasTextContent READ hasTextContent NOTIFY changed)
    Q_PROPERTY(bool albumShare READ albumShare NOTIFY changed)
    Q_PROPERTY(bool artistShare READ artistShare NOTIFY changed)
public:
    explicit NowPlaying(QObject *parent = nullptr);

    [[nodiscard]] SongModel *model() const { return m_model; }
    void setModel(SongModel *model);

    [[nodiscard]] bool hasSong() const;
    [[nodiscard]] QString recordPicture() const;
    [[nodiscard]] QString transitionTag() const;
    [[nodiscard]] QString titleLine() const;
    [[nodiscard]] QString sourceLine() const;
    [[nodiscard]] bool hasHtml() const;
    [[nodiscard]] bool hasTextContent() const;
    [[nodiscard]] bool albumShare() const;
    [[nodiscard]] bool artistShare() const;

    // The song's web text outside the application (nothing without an address).
    Q_INVOKABLE void openHtml() const;
    // Shares the current song on `sheet` by the album or the artist the queue came from.
    Q_INVOKABLE void shareByAlbum(orvel::ShareSheet *sheet) const;
    Q_INVOKABLE void shareByArtist(orvel::ShareSheet *sheet) const;

    // The rules, for the views and the tests.
    // The queue's picture: the presenter's (or the song's own avatar), the
    // album's category, or, in a plain list, the current item's own picture.
    [[nodiscard]] static QString recordPictureFor(const SongModel &model, const CdnBases &bases = GlobalCdnConfig::values());
    // An item's own picture, by where it came from: as in a presenter's queue
    // (its avatar, else the presenter's), its album's category, else its own
    // avatar, else the default picture.
    [[nodiscard]] static QString itemPictureFor(const Song &song, const ListeningContext &origin,
                                                const CdnBases &bases = GlobalCdnConfig::values());
    [[nodiscard]] static QString transitionTagFor(const SongModel &model);
    [[nodiscard]] static ShareRequest albumShareRequest(const Song &song, const std::optional<AlbumCategory> &category,
                                                        const CdnBases &bases = GlobalCdnConfig::values());
    [[nodiscard]] static ShareRequest artistShareRequest(const Song &song, const Artist &artist,
                                                         const CdnBases &bases = GlobalCdnConfig::values());

signals:
    void modelChanged();
    void changed();

private:
    QPointer<SongModel> m_model;
    QMetaObject::Connection m_connection;
};

} // namespace orvel
