import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// A category cell: its picture in a circle above its name in bold.
Pressable {
    id: cell
    required property int index
    required property var name
    required property var imageUrl
    property CatalogList list: null
    property Item pictureItem: null
    // The row and where its picture sits in the window, for the flight into the header.
    signal openRequested(int row, rect from)

    objectName: "albumCategoryItem" + index
    Accessible.name: name !== undefined ? name : ""
    onActivated: showAlbumCategoryDetail()

    function showAlbumCategoryDetail() {
        const picture = cell.pictureItem
        const p = picture ? picture.mapToItem(null, 0, 0) : cell.mapToItem(null, 0, 0)
        cell.openRequested(cell.index, picture ? Qt.rect(p.x, p.y, picture.width, picture.height)
                                               : Qt.rect(p.x, p.y, cell.width, cell.height))
    }

    background: Rectangle {
        radius: 8
        color: cell.down ? Theme.pressed : cell.hovered ? Theme.cellHovered : Theme.card
    }

    contentItem: ColumnLayout {
        spacing: 8
        Item { Layout.fillHeight: true }
        NetImage {
            // Known to the cell without an id (an id would undo the deferred content item).
            Component.onCompleted: cell.pictureItem = this
            objectName: "categoryPicture"
            readonly property real side: Math.max(24, Math.min(cell.availableWidth * 0.62, cell.availableHeight - Theme.scaled(48)))
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            round: true
            source: cell.imageUrl ? cell.imageUrl : ""
            label: cell.Accessible.name
        }
        Label {
            objectName: "categoryName"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            text: cell.Accessible.name
            font.bold: true
            font.pixelSize: Theme.textBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
