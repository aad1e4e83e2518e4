import QtQuick
import QtQuick.Controls
import Orvel

// The presenters' tabs; fills the first home tab (no title bar of its own).
// Owns the category list while it is shown.
Item {
    id: screen
    objectName: "artistCategoryScreen"
    readonly property alias page: page
    readonly property alias categories: categoryList

    CatalogList {
        id: categoryList
        kind: CatalogList.ArtistCategories
    }

    ArtistCategoryPage {
        id: page
        anchors.fill: parent
        categories: categoryList
    }

    Component.onCompleted: categoryList.fetch()
    Component.onDestruction: categoryList.close()
}
