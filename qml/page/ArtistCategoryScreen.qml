import QtQuick
import QtQuick.Controls
import Orvel

// The presenters' tabs; fills the first home tab (no title bar of its own).
// Owns the category list while it is shown.
Item {
    id: screen
    objectName: "artistCategoryScreen"
    property var stack: null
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
        stack: screen.stack ? screen.stack
             : screen.StackView.view ? screen.StackView.view
             : (screen.ApplicationWindow.window ? screen.ApplicationWindow.window.pageStack : null)
    }

    Component.onCompleted: categoryList.fetch()
    Component.onDestruction: categoryList.close()
}
