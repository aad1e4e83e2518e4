import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One book of the grid: its short name in a circle, its name below.
Pressable {
    id: cell
    required property int index
    required property string name
    required property string abbr
    // Half the gap between cells.
    property real inset: 2
    signal chosen(int row)

    objectName: "bibleBook" + index
    Accessible.name: name
    Accessible.role: Accessible.ListItem
    onActivated: chosen(index)
    padding: 0
    topInset: inset
    bottomInset: inset
    leftInset: inset
    rightInset: inset

    background: Rectangle {
        radius: 6
        color: cell.down ? Theme.cellPressed : cell.hovered ? Theme.cellHovered : Theme.card
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 12
            spacing: 8
            Rectangle {
                objectName: "bookCircle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(56, cell.width * 0.45)
                height: width
                radius: width / 2
                color: Theme.bookCircle
                Label {
                    objectName: "bookAbbr"
                    anchors.centerIn: parent
                    text: cell.abbr
                    color: Theme.bookCircleText
                    font.pixelSize: Math.round(parent.width * 0.38)
                    font.bold: true
                    Accessible.ignored: true
                }
            }
            Label {
                objectName: "bookName"
                width: parent.width
                text: cell.name
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pixelSize: Theme.textBody
                Accessible.ignored: true
            }
        }
    }
}
