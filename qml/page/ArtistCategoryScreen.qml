import QtQuick
import QtQuick.Controls
import Orvel

// The presenters' tabs; fills the first home tab (no title bar of its own).
// Owns the category list while it is shown.
Item {
    id: screen
    objectName: "artistCategoryScreen"
    // The window is our own (main.qml) and keeps its page stack as "pageStack".
    readonly property var appWindow: ApplicationWindow.window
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
             : (screen.appWindow ? screen.appWindow.pageStack : null)
    }

    Component.onCompleted: categoryList.fetch()
    Component.onDestruction: categoryList.close()
}
