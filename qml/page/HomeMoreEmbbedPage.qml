import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The "more" tab: four album-category tabs over swipeable bodies; opens on
// the first tab. Only the visible body and its neighbours are built.
Page {
    id: page
    objectName: "homeMorePage"
    padding: 0
    background: Rectangle { color: Theme.page }
    readonly property alias tabBar: bar
    readonly property alias swipeView: view

    function buildTabs() {
        return ["Velmora", "Keshwin", "有声灵修", "Parvin"]
    }
    function buildTabViews() {
        const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i)
        return [range(3000, 3008), range(401, 414), range(1001, 1009), range(5000, 5006)]
    }
    readonly property var tabLabels: buildTabs()
    readonly property var tabViews: buildTabViews()

    header: Rectangle {
        implicitHeight: Theme.barHeight
        color: Theme.bar
        // Scrolls sideways when the labels do not fit; centred when they do.
        TabBar {
            id: bar
            objectName: "homeMoreTabs"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: Math.min(parent.width, contentWidth)
            currentIndex: view.currentIndex
            background: Item {}
            Repeater {
                model: page.tabLabels
                delegate: HomeTabButton { width: implicitWidth }
            }
        }
    }

    SwipeView {
        id: view
        objectName: "homeMoreBodies"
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
                sourceComponent: AlbumCategoryScreen { categoryIds: tabBody.modelData }
                // qmllint enable unqualified
            }
        }
    }
}
