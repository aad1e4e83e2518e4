import QtQuick
import QtQuick.Controls
import Orvel

// The album detail screen: owns the album's song list for as long as it is
// open and shows the page over it.
Item {
    id: screen
    objectName: "albumDetailScreen"
    // An album record (opaque) and, optionally, its category record.
    property var album: null
    property var category: null
    readonly property alias page: page
    readonly property alias songs: songList

    // Opened from an announcement: the row of that episode, once the list is there.
    property string focusEpisode: ""

    CatalogList {
        id: songList
        kind: CatalogList.Songs
    }

    AlbumDetailPage {
        id: page
        anchors.fill: parent
        album: screen.album
        category: screen.category
        songs: songList
    }

    FollowedListWatch {
        record: screen.album
        list: songList
        view: page.listView
        focusEpisode: screen.focusEpisode
    }

    Component.onDestruction: songList.close()
}
