import QtQuick
import QtQuick.Controls
import Orvel

// The presenters of one category; owns its list while it is shown.
Item {
    id: screen
    objectName: "artistListScreen"
    // The window is our own (main.qml) and keeps its page stack as "pageStack".
    readonly property var appWindow: ApplicationWindow.window
    property int categoryId: 0
    property var stack: null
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
        stack: screen.stack ? screen.stack
             : screen.StackView.view ? screen.StackView.view
             : (screen.appWindow ? screen.appWindow.pageStack : null)
    }

    Component.onCompleted: artistList.fetch({ categoryId: screen.categoryId })
    Component.onDestruction: artistList.close()
}
