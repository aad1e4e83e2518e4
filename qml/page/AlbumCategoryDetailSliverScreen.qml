import QtQuick
import QtQuick.Controls
import Orvel

// One category's albums under its picture; owns the album list while open.
Item {
    id: screen
    objectName: "albumCategoryDetailScreen"
    // An album category record (opaque).
    property var category: null
    // Where the picture flies in from (window coordinates), and what it shows.
    property rect heroFrom: Qt.rect(0, 0, 0, 0)
    property string heroSource: ""
    readonly property alias page: page
    readonly property alias albums: albumList

    CatalogList {
        id: albumList
        kind: CatalogList.Albums
    }

    AlbumCategoryDetailSliverPage {
        id: page
        anchors.fill: parent
        category: screen.category
        albums: albumList
        heroFrom: screen.heroFrom
        heroSource: screen.heroSource
    }

    Component.onCompleted: {
        const fields = Records.categoryFields(screen.category)
        if (fields.id !== undefined)
            albumList.fetch({ categoryId: fields.id })
    }
    Component.onDestruction: albumList.close()
}
