import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// One card of the "继续收听" shelf: the item's picture, its title and a bar of
// how far it got. A click resumes it.
Pressable {
    id: card
    required property int index
    required property string title
    required property string subtitle
    required property string picture
    required property real progress
    required property string description
    signal playRequested(int row)

    objectName: "continueCard" + index
    Accessible.name: title
    Accessible.description: description
    Accessible.role: Accessible.ListItem
    padding: 0
    focusRadius: 8
    onActivated: playRequested(index)

    background: Rectangle {
        radius: 8
        color: card.down ? Theme.pressed : card.hovered ? Theme.rowHovered : Theme.card
    }

    contentItem: ColumnLayout {
        spacing: 6
        NetImage {
            Layout.fillWidth: true
            Layout.preferredHeight: width * 0.6
            Layout.margins: 8
            Layout.bottomMargin: 0
            source: card.picture
            label: card.title
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: card.title
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textBody
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: card.description
            elide: Text.ElideRight
            font.pixelSize: Theme.textSmall
            color: Theme.dimText
        }
        ProgressBar {
            objectName: "listeningProgress"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 10
            from: 0
            to: 1
            value: card.progress
            Accessible.ignored: true
        }
    }
}
