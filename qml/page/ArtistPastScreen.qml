import QtQuick
import QtQuick.Controls
import Orvel

// A presenter's past albums in groups; owns the group list while open.
Item {
    id: screen
    objectName: "artistPastScreen"
    // An artist record (opaque).
    property var artist: null
    readonly property alias page: page
    readonly property alias pasts: pastList

    CatalogList {
        id: pastList
        kind: CatalogList.ArtistPasts
    }

    ArtistPastPage {
        id: page
        anchors.fill: parent
        artist: screen.artist
        pasts: pastList
    }

    Component.onCompleted: {
        const fields = Records.artistFields(screen.artist)
        pastList.fetch({ shortName: fields.shortName !== undefined ? fields.shortName : "" })
    }
    Component.onDestruction: pastList.close()
}
