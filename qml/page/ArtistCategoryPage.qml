import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel
// Bound components break list headers and tab bodies on Qt 6.4: ids are reached
// from delegates unqualified.
// qmllint disable unqualified

// One tab per presenter category; "当日节目" (id 0) shows today's date artist
// directly, every other tab the category's presenters. A tab's page is made
// when it is shown and dropped when it leaves, and asks for its list again.
Item {
    id: page
    objectName: "artistCategoryPage"
    property CatalogList categories: null
    readonly property alias tabBar: tabs
    readonly property alias swipeView: swipe
    readonly property int status: categories ? categories.status : CatalogList.Empty

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: page.status === CatalogList.Loading
        visible: running
        Accessible.name: "加载中"
    }

    Item {
        id: loaded
        anchors.fill: parent
        visible: page.status === CatalogList.Loaded

        // Centred when the tabs fit, scrolling sideways when they do not.
        Rectangle {
            id: tabRow
            width: parent.width
            height: tabs.implicitHeight
            color: Theme.bar
            TabBar {
                id: tabs
                objectName: "artistCategoryTabs"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, contentWidth)
                currentIndex: swipe.currentIndex
                Material.background: Theme.bar
                Repeater {
                    model: page.status === CatalogList.Loaded ? page.categories : null
                    TabButton {
                        required property int index
                        required property var name
                        objectName: "artistCategoryTab" + index
                        text: name
                        width: implicitWidth
                        Accessible.name: name
                        Accessible.onPressAction: tabs.setCurrentIndex(index)
                        Keys.onReturnPressed: tabs.setCurrentIndex(index)
                        Keys.onEnterPressed: tabs.setCurrentIndex(index)
                    }
                }
            }
        }

        SwipeView {
            id: swipe
            objectName: "artistCategoryPages"
            anchors.top: tabRow.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            currentIndex: tabs.currentIndex
            Repeater {
                model: page.status === CatalogList.Loaded ? page.categories : null
                Loader {
                    id: tabPage
                    required property int index
                    // "id" is a role of the row but not a name QML lets a property take.
                    readonly property var categoryId: page.categories.rowMap(index).id
                    objectName: "artistCategoryPage" + index
                    active: SwipeView.isCurrentItem
                    sourceComponent: tabPage.categoryId === 0 ? todayComponent : listComponent
                    Component {
                        id: todayComponent
                        // Today's date artist, made from the date each time the tab is made.
                        ArtistDetailScreen {
                            artist: Records.todayArtist()
                            embedded: true
                        }
                    }
                    Component {
                        id: listComponent
                        ArtistListScreen {
                            categoryId: tabPage.categoryId
                        }
                    }
                }
            }
        }
    }
}
