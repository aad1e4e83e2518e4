import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel
// Bound components break list headers and tab bodies on Qt 6.4: ids are reached
// from delegates unqualified.
// qmllint disable unqualified

// A category's albums under a collapsing header with its picture.
Page {
    id: page
    objectName: "albumCategoryDetailPage"
    property var category: null
    property CatalogList albums: null
    property rect heroFrom: Qt.rect(0, 0, 0, 0)
    property string heroSource: ""
    readonly property var fields: Records.categoryFields(category)
    readonly property alias listView: albumView
    readonly property alias headerBar: bar

    background: Rectangle { color: Theme.page }

    readonly property int status: albums ? albums.status : CatalogList.Empty

    RowList {
        id: albumView
        objectName: "albumList"
        anchors.fill: parent
        clip: true
        reuseItems: true
        spacing: 6
        // Scrolls even when the rows are few, so the header can always collapse.
        boundsBehavior: Flickable.DragAndOvershootBounds
        // The list itself is empty until loaded; the header (and its states) needs a model.
        model: page.albums
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: albumView.width
            Item { width: 1; height: bar.expandedHeight + 8 }
            Item {
                objectName: "albumStateArea"
                width: parent.width
                height: page.status === CatalogList.Loading ? 300
                      : page.status === CatalogList.Loaded && page.albums.count === 0 ? 300 : 0
                BusyIndicator {
                    objectName: "loadingIndicator"
                    anchors.centerIn: parent
                    running: page.status === CatalogList.Loading
                    visible: running
                    Accessible.name: "加载中"
                }
                Label {
                    objectName: "noAlbumsText"
                    anchors.centerIn: parent
                    visible: page.status === CatalogList.Loaded && page.albums.count === 0
                    text: "No albums"
                    opacity: 0.7
                    Accessible.name: text
                }
            }
        }
        footer: Item { width: 1; height: 88 }

        delegate: Pressable {
            id: row
            required property int index
            required property var name
            required property var songCount
            readonly property string firstLine: name !== undefined ? name : ""
            objectName: "albumRow" + index
            x: 8
            width: albumView.width - 16
            padding: 0
            Accessible.name: firstLine
            onActivated: page.openAlbum(index)
            background: Rectangle {
                radius: 6
                color: row.down ? Theme.pressed : row.hovered ? Theme.rowHovered : Theme.card
            }
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 12
                    text: row.firstLine
                    font.pixelSize: Theme.textLarge
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "songCountText"
                    Layout.leftMargin: 16
                    Layout.bottomMargin: 12
                    text: "共 " + (row.songCount !== undefined ? row.songCount : 0) + " 个音频"
                    font.pixelSize: Theme.textSmall
                    opacity: 0.7
                }
            }
        }
    }

    CollapsingHeader {
        id: bar
        objectName: "categoryHeader"
        width: parent.width
        flickable: albumView
        title: page.fields.name !== undefined ? page.fields.name : ""
        source: page.fields.imageUrl !== undefined ? page.fields.imageUrl : ""
        shade: 0.5
        titleLeftMargin: 16
        titleRightMargin: 16
        heroFrom: page.heroFrom
        heroSource: page.heroSource
        onBackRequested: Navigator.back()
    }

    // The player's record, floating at the bottom-right.
    Pane {
        objectName: "floatingRecord"
        visible: record.visible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        padding: 6
        Material.elevation: 4
        Material.background: Theme.clear
        background: Rectangle { radius: width / 2; color: Theme.floatingShade }
        AppBarRecord { id: record; size: 48 }
    }

    function openAlbum(row) {
        if (page.albums)
            Navigator.show(Pages.AlbumDetail, { album: page.albums.record(row), category: page.category })
    }
}
