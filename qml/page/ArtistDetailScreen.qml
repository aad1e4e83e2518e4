import QtQuick
import QtQuick.Controls
import Orvel

// One presenter's programmes under a collapsing header. Opened with an artist
// record, or with a short name that the page looks up. Owns the song list.
Item {
    id: screen
    objectName: "artistDetailScreen"
    // Exactly one of the two: an artist record (opaque) or a short name.
    property var artist: null
    property string artistShortName: ""
    // Set by "/p": a lookup, even of an empty name.
    property bool byShortName: false
    // Inside a home tab: no back arrow, no floating record.
    property bool embedded: false
    readonly property alias page: page
    readonly property alias songs: songList

    // Opened from an announcement: the row of that episode, once the list is there.
    property string focusEpisode: ""

    CatalogList {
        id: songList
        kind: CatalogList.Songs
    }

    ArtistDetailPage {
        id: page
        anchors.fill: parent
        artist: screen.artist
        artistShortName: screen.artistShortName
        byShortName: screen.byShortName || screen.artistShortName.length > 0
        songs: songList
        embedded: screen.embedded
    }

    FollowedListWatch {
        record: page.artist
        list: songList
        view: page.listView
        focusEpisode: screen.focusEpisode
    }

    Component.onDestruction: songList.close()
}
