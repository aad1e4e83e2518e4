import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvel

// Live search over presenters and albums. The page owns its search (and the
// search's state container) for as long as it is open.
Page {
    id: page
    objectName: "searchPage"
    padding: 0
    readonly property var results: MyApp.newSearch()
    readonly property alias searchBar: form.searchBar
    readonly property alias content: content
    readonly property alias messageBar: bar

    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: ""
        onBackRequested: Navigator.back()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SearchForm {
            id: form
            Layout.fillWidth: true
            results: page.results
        }
        SearchContent {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            results: page.results
            messageBar: bar
        }
    }

    MessageBar { id: bar }

    Component.onCompleted: form.searchBar.forceActiveFocus()
    Component.onDestruction: results.close()
}
