import QtQuick
import QtQuick.Controls
import Orvel

// The album categories of a fixed id list, as a grid; fills a tab of the home
// page (no title bar of its own). Owns its list while it is shown.
Item {
    id: screen
    objectName: "albumCategoryScreen"
    // The window is our own (main.qml) and keeps its page stack as "pageStack".
    readonly property var appWindow: ApplicationWindow.window
    // Category ids (whole numbers); the grid keeps the category file's order.
    property var categoryIds: []
    // Where category pages open; the window's page stack when not given.
    property var stack: null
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
        stack: screen.stack ? screen.stack
             : screen.StackView.view ? screen.StackView.view
             : (screen.appWindow ? screen.appWindow.pageStack : null)
    }

    Component.onCompleted: categoryList.fetch({ categoryIds: screen.categoryIds })
    Component.onDestruction: categoryList.close()
}
