import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// A presenter of a search result, drawn as the presenter cells of the catalogue:
// the avatar (only with `artMedium`), the name in bold, `onWord` in two lines
// at most. A press opens the presenter's page.
Pressable {
    id: card
    focusRadius: 8
    required property int index
    // The row's roles; "onWord" cannot be a property name of its own in QML.
    required property var model
    readonly property string name: model.name
    readonly property string oneWord: model.onWord !== undefined && model.onWord !== null ? model.onWord : ""
    property var results: null
    readonly property string avatar: results && model.artMedium !== undefined ? results.artistAvatar(index) : ""
    objectName: "searchArtist" + index
    width: 160
    height: ListView.view ? ListView.view.height - 12 : 184
    padding: 8
    Accessible.name: name
    Accessible.role: Accessible.Button
    onActivated: card.open()

    signal openRequested(int row)
    function open() {
        card.openRequested(card.index)
    }

    background: Rectangle {
        radius: 8
        color: card.down ? Theme.personCardPressed : card.hovered ? Theme.personCardHovered : Theme.personCard
    }

    contentItem: ColumnLayout {
        spacing: 2
        NetImage {
            visible: card.avatar.length > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            round: true
            source: card.avatar
            label: card.name
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: card.name
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: card.oneWord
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
