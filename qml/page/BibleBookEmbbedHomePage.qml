import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The Bible tab: Old and New Testament books, a fixed tab bar over
// swipeable bodies; opens on "旧约".
Page {
    id: page
    objectName: "homeBiblePage"
    padding: 0
    background: Rectangle { color: Theme.page }
    readonly property alias tabBar: bar
    readonly property alias swipeView: view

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
                sourceComponent: BibleBookScreen { newTestament: tabBody.modelData }
                // qmllint enable unqualified
            }
        }
    }
}
