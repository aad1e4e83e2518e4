pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvel

// An album's episodes, always fetched from the network once when the page opens.
Page {
    id: page
    objectName: "albumDetailPage"
    property var album: null
    property var category: null
    property CatalogList songs: null
    readonly property var fields: Records.albumFields(album)
    readonly property alias listView: songView

    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: page.fields.name !== undefined ? page.fields.name : ""
        onBackRequested: Navigator.back()

        DownloadAllButton {
            iconColor: Theme.text
            list: page.songs
            album: page.album
            category: page.category
        }
        FollowButton {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            record: page.album
            shown: page.songs
        }
        SharePopupMenuAndroid {
            objectName: "albumShareButton"
            iconColor: Theme.text
            onShareRequested: (sheet) => Records.shareAlbumPage(sheet, page.album)
        }
        AppBarRecord {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 36
        }
    }

    StateView {
        anchors.fill: parent
        status: page.songs ? page.songs.status : CatalogList.Empty
        empty: !page.songs || page.songs.count === 0

        RowList {
            id: songView
            objectName: "albumSongList"
            anchors.fill: parent
            anchors.margins: 8
            spacing: 6
            clip: true
            reuseItems: true
            model: page.songs
            ScrollBar.vertical: ScrollBar {}
            delegate: AlbumSongsItem {
                width: ListView.view.width
                list: page.songs
                album: page.album
                category: page.category
                states: songStates
                menu: songMenu
                onPlayRequested: (row) => page.playFrom(row)
                onTextPageRequested: (row) => page.openTextPage(row)
            }
        }
    }

    ListeningStates {
        id: songStates
        rows: page.songs
        album: page.album
        category: page.category
    }
    SongRowMenu {
        id: songMenu
        states: songStates
        list: page.songs
        album: page.album
        category: page.category
    }

    // Fills the queue from this list and opens the play page when there is one.
    function playFrom(row) {
        SongModel.playFrom(page.songs, row)
        SongModel.setAlbumContext(page.album, page.category)
        Navigator.open("/play")
    }

    function openTextPage(row) {
        Navigator.show(Pages.SongText, { song: page.songs.rowMap(row) })
    }

    Component.onCompleted: {
        if (page.songs && page.fields.id !== undefined)
            page.songs.fetch({ albumId: page.fields.id, albumRemote: true })
    }
}
