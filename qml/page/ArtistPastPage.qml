pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// Past albums: one tab per group sharing the width, one list per group. Every
// album opens with the one category the list came with.
Page {
    id: page
    objectName: "artistPastPage"
    property var artist: null
    property CatalogList pasts: null
    readonly property var fields: Records.artistFields(artist)
    readonly property alias tabBar: tabs
    readonly property alias swipeView: swipe
    readonly property int status: pasts ? pasts.status : CatalogList.Empty

    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: page.fields.name !== undefined ? page.fields.name : ""
        onBackRequested: Navigator.back()
        AppBarRecord {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 36
        }
    }

    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: page.status === CatalogList.Loading
        visible: running
        Accessible.name: "加载中"
    }

    TabBar {
        id: tabs
        objectName: "pastTabs"
        visible: page.status === CatalogList.Loaded
        width: parent.width
        currentIndex: swipe.currentIndex
        Material.background: Theme.bar
        Repeater {
            model: page.status === CatalogList.Loaded ? page.pasts : null
            // The tabs share the width: no sideways scrolling.
            TabButton {
                required property int index
                required property var title
                objectName: "pastTab" + index
                text: title
                width: tabs.width / Math.max(1, tabs.count)
                Accessible.name: title
                Accessible.onPressAction: tabs.setCurrentIndex(index)
                Keys.onReturnPressed: tabs.setCurrentIndex(index)
                Keys.onEnterPressed: tabs.setCurrentIndex(index)
            }
        }
    }

    SwipeView {
        id: swipe
        objectName: "pastPages"
        visible: page.status === CatalogList.Loaded
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex
        Repeater {
            model: page.status === CatalogList.Loaded ? page.pasts : null
            RowList {
                id: groupView
                required property int index
                objectName: "pastList" + index
                clip: true
                spacing: 6
                topMargin: 8
                bottomMargin: 8
                reuseItems: true
                model: PastAlbumsModel { past: page.pasts.record(groupView.index) }
                ScrollBar.vertical: ScrollBar {}
                delegate: Pressable {
                    id: row
                    required property int index
                    required property var name
                    readonly property string firstLine: name !== undefined ? name : ""
                    objectName: "pastAlbum" + index
                    x: 8
                    width: groupView.width - 16
                    text: firstLine
                    font.pixelSize: Theme.textLarge
                    Accessible.name: firstLine
                    onActivated: page.openAlbum(groupView.model, index)
                    background: Rectangle {
                        radius: 6
                        color: row.down ? Theme.pressed : row.hovered ? Theme.rowHovered : Theme.card
                    }
                }
            }
        }
    }

    function openAlbum(albums, row) {
        Navigator.show(Pages.AlbumDetail, { album: albums.record(row), category: page.pasts.category })
    }
}
