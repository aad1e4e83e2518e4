import QtQuick
import Orvel

// Turns every change of the search field into a search of the page's container.
Item {
    id: form
    property var results: null
    readonly property alias searchBar: bar
    implicitHeight: bar.implicitHeight + 24

    MySearchBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        onTermChanged: (text) => { if (form.results) form.results.search(text) }
    }
}
