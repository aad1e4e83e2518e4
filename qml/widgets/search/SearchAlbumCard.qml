import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// An album of a search result: its name on a card; a press opens the album.
Pressable {
    id: card
    focusRadius: 8
    required property int index
    required property string name
    signal openRequested(int row)
    objectName: "searchAlbum" + index
    width: 180
    height: ListView.view ? ListView.view.height - 12 : 100
    padding: 12
    Accessible.name: name
    Accessible.role: Accessible.Button
    onActivated: card.openRequested(card.index)

    background: Rectangle {
        radius: 8
        color: card.down ? Theme.albumCardPressed : card.hovered ? Theme.albumCardHovered : Theme.albumCard
    }
    contentItem: Label {
        text: card.name
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.textRow
    }
}
