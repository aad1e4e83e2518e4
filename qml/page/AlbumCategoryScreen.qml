import QtQuick
import QtQuick.Controls
import Orvel

// The album categories of a fixed id list, as a grid; fills a tab of the home
// page (no title bar of its own). Owns its list while it is shown.
Item {
    id: screen
    objectName: "albumCategoryScreen"
    // Category ids (whole numbers); the grid keeps the category file's order.
    property var categoryIds: []
    readonly property alias page: page
    readonly property alias categories: categoryList

    CatalogList {
        id: categoryList
        kind: CatalogList.AlbumCategories
    }

    AlbumCategoryPage {
        id: page
        anchors.fill: parent
        categories: categoryList
    }

    Component.onCompleted: categoryList.fetch({ categoryIds: screen.categoryIds })
    Component.onDestruction: categoryList.close()
}
