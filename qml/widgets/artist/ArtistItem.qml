import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// A presenter cell: the avatar (only when the artist has a header picture),
// the name in bold and the one-line description in at most two lines.
Pressable {
    id: cell
    focusRadius: 8
    required property int index
    required property var name
    required property var oneword
    required property var shortName
    required property var artMedium
    signal openRequested(int row)

    readonly property string displayName: name !== undefined && name !== null ? name : ""
    objectName: "artistItem" + index
    Accessible.name: displayName
    onActivated: showArtistDetail()

    function showArtistDetail() {
        cell.openRequested(cell.index)
    }

    background: Rectangle {
        radius: 8
        color: cell.down ? Theme.pressed : cell.hovered ? Theme.cellHovered : Theme.card
    }

    contentItem: ColumnLayout {
        spacing: 0
        Item { Layout.fillHeight: true }
        NetImage {
            objectName: "artistAvatar"
            readonly property real side: Math.max(24, Math.min(cell.availableWidth * 0.5, cell.availableHeight - Theme.scaled(64)))
            visible: cell.artMedium !== undefined && cell.artMedium !== null
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            round: true
            source: visible ? Records.imageUrl(cell.shortName + ".png") : ""
            label: cell.displayName
        }
        Item { Layout.preferredHeight: 2 }
        Label {
            objectName: "artistName"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            text: cell.displayName
            font.bold: true
            font.pixelSize: Theme.textRow
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Label {
            objectName: "artistOneword"
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Layout.topMargin: 4
            text: cell.oneword !== undefined && cell.oneword !== null ? cell.oneword : ""
            font.pixelSize: Theme.textSmall
            opacity: 0.75
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { Layout.fillHeight: true }
    }
}
