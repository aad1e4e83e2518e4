import QtQuick
import QtQuick.Controls
import Orvel

// The presenters of one category; owns its list while it is shown.
Item {
    id: screen
    objectName: "artistListScreen"
    property int categoryId: 0
    readonly property alias page: page
    readonly property alias artists: artistList

    CatalogList {
        id: artistList
        kind: CatalogList.Artists
    }

    ArtistListPage {
        id: page
        anchors.fill: parent
        artists: artistList
    }

    Component.onCompleted: artistList.fetch({ categoryId: screen.categoryId })
    Component.onDestruction: artistList.close()
}
