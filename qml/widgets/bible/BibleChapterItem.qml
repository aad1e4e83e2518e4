import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One chapter of the grid: its number, centred.
Pressable {
    id: cell
    required property int index
    // The chapter's roles; a role named in capitals cannot be a property.
    required property var model
    property string bookName: ""
    property real inset: 2
    // The grid's listening states (none: no marks).
    property ListeningStates states: null
    signal chosen(int row)

    readonly property string number: model.ZCHAPTERID !== undefined && model.ZCHAPTERID !== null
                                     ? String(model.ZCHAPTERID) : ""

    objectName: "bibleChapter" + index
    Accessible.name: number
    // The number alone says little to a screen reader.
    readonly property string place: bookName !== "" ? bookName + " 第" + number + "章" : ""
    Accessible.description: place !== "" && mark.description !== "" ? place + "，" + mark.description
                                                                      : place + mark.description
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

    ListeningMark {
        id: mark
        states: cell.states
        rowIndex: cell.index
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: cell.inset + 8
        anchors.bottomMargin: cell.inset + 6
    }
    PlayedCheck {
        visible: mark.played
        size: 14
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: cell.inset + 4
    }

    contentItem: Label {
        objectName: "chapterNumber"
        opacity: mark.played ? 0.55 : 1
        text: cell.number
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.textTitle
        // The cell says it already.
        Accessible.ignored: true
    }
}
