#pragma once

#include "downloads/downloads.h"
#include "sharing/share_sheet.h"
#include "quick/catalog_list_model.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvel {

// Read-only views of opaque records, and the row actions that need a row's
// record whole. QML hands rows back by (list, row) and never rebuilds a record.
class Records : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Records(QObject *parent = nullptr) : QObject(parent) {}

    // A record's fields by name (absent ones left out); empty for anything else.
    Q_INVOKABLE QVariantMap artistFields(const QVariant &artist) const;
    Q_INVOKABLE QVariantMap categoryFields(const QVariant &category) const;
    // "https://" + the image base + "/" + name.
    Q_INVOKABLE QString imageUrl(const QString &name) const;
    // A shipped header picture as a file address, chosen at random per call.
    Q_INVOKABLE QString randomAssetUrl() const;
    // The date artist of today's local date.
    Q_INVOKABLE QVariant todayArtist() const;
    // The artist header's page link: name, oneword, the avatar picture.
    Q_INVOKABLE void shareArtistPage(orvel::ShareSheet *sheet, const QVariant &artist) const;

    // An album record's fields by name; empty for anything else.
    Q_INVOKABLE QVariantMap albumFields(const QVariant &album) const;
    // The web application's address of an album record; "" for anything else.
    Q_INVOKABLE QString albumShareUrl(const QVariant &album) const;

    // A song row's list is a CatalogList or the queue (QueueModel).
    // The web text page of a song row.
    Q_INVOKABLE bool hasSongHtml(QObject *list, int row) const;
    Q_INVOKABLE QString songHtmlUrl(QObject *list, int row) const;
    // Opens it outside the application when it has an address; otherwise nothing.
    Q_INVOKABLE void openSongHtml(QObject *list, int row) const;
    // A presenter's song row: shared by the presenter (artist: a record or null),
    // downloaded as artistName + "-" + time + ".mp3".
    Q_INVOKABLE void shareArtistSong(orvel::ShareSheet *sheet, QObject *list, int row, const QVariant &artist) const;
    // The artist is kept with the file, so "已下载" plays it in the presenter's list.
    Q_INVOKABLE void downloadArtistSong(orvel::Downloads *downloads, QObject *list, int row,
                                        const QVariant &artist = {}) const;

    // The share button of an album episode row (category: a record or null).
    Q_INVOKABLE void shareAlbumSong(orvel::ShareSheet *sheet, orvel::CatalogListModel *list, int row,
                                    const QVariant &category) const;
    // The album detail's own page link.
    Q_INVOKABLE void shareAlbumPage(orvel::ShareSheet *sheet, const QVariant &album) const;
    // The download button of an album episode row: albumtitle + ".mp3". The
    // album (and its category) is kept with the file, so "已下载" plays it
    // with the album's other downloaded episodes, in the album's order.
    Q_INVOKABLE void downloadAlbumSong(orvel::Downloads *downloads, orvel::CatalogListModel *list, int row,
                                       const QVariant &album = {}, const QVariant &category = {}) const;
};

} // namespace orvel
