import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// One item of the listener's library ("继续收听", "收听历史"): its picture, its
// two lines, and how much of it was heard. A click plays it where it stopped.
Pressable {
    id: row
    required property int index
    required property string title
    required property string subtitle
    required property string picture
    required property real progress
    required property string description
    required property bool played
    signal playRequested(int row)

    objectName: "listeningRow" + index
    Accessible.name: title
    Accessible.description: description
    Accessible.role: Accessible.ListItem
    padding: 0
    onActivated: playRequested(index)

    background: Rectangle {
        radius: 6
        color: row.down ? Theme.pressed : row.hovered ? Theme.rowHovered : Theme.card
    }

    contentItem: RowLayout {
        spacing: 12
        NetImage {
            Layout.leftMargin: 12
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            source: row.picture
            label: row.title
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Layout.rightMargin: 12
            spacing: 3
            opacity: row.played ? 0.55 : 1
            Label {
                Layout.fillWidth: true
                text: row.title
                elide: Text.ElideRight
                font.pixelSize: Theme.textRow
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                visible: text !== ""
                elide: Text.ElideRight
                font.pixelSize: Theme.textSmall
                opacity: 0.7
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ProgressBar {
                    objectName: "listeningProgress"
                    visible: !row.played
                    Layout.fillWidth: true
                    Layout.maximumWidth: 240
                    from: 0
                    to: 1
                    value: row.progress
                    Accessible.ignored: true
                }
                PlayedCheck { visible: row.played; size: 16 }
                Label {
                    text: row.description
                    font.pixelSize: Theme.textSmall
                    color: Theme.dimText
                }
                Item { Layout.fillWidth: true; visible: row.played }
            }
        }
    }
}
