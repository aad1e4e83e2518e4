import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The Bible tab: Old and New Testament books, a fixed tab bar over
// swipeable bodies; opens on "旧约". A search field over both searches the
// text and goes to references.
Page {
    id: page
    objectName: "homeBiblePage"
    padding: 0
    background: Rectangle { color: Theme.page }
    readonly property alias tabBar: bar
    readonly property alias swipeView: view
    readonly property alias search: search

    // The window's Ctrl+F on this tab.
    function focusSearch() {
        search.focusField()
    }

    function buildTabs() {
        return ["旧约", "新约"]
    }
    // Whether each body shows the New Testament.
    function buildTabViews() {
        return [false, true]
    }
    readonly property var tabLabels: buildTabs()
    readonly property var tabViews: buildTabViews()

    header: TabBar {
        id: bar
        objectName: "homeBibleTabs"
        currentIndex: view.currentIndex
        Material.background: Theme.bar
        Repeater {
            model: page.tabLabels
            delegate: HomeTabButton {}
        }
    }

    SwipeView {
        id: view
        objectName: "homeBibleBodies"
        anchors.fill: parent
        anchors.topMargin: search.barHeight
        // Covered by the results while the field holds a term: out of the Tab chain too.
        visible: !search.showing
        clip: true
        currentIndex: bar.currentIndex
        Repeater {
            model: page.tabViews
            delegate: Loader {
                id: tabBody
                required property var modelData
                active: SwipeView.isCurrentItem || SwipeView.isNextItem || SwipeView.isPreviousItem
                // Built only near the visible tab; the Loader is the component's own context.
                // qmllint disable unqualified
                sourceComponent: BibleBookScreen {
                    newTestament: tabBody.modelData
                    onBookOpened: (book) => search.currentBook = book
                }
                // qmllint enable unqualified
            }
        }
    }

    BibleSearchPanel {
        id: search
        anchors.fill: parent
        z: 1
    }
}
