import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One verse: its number and text, the English beneath when the file has it.
// A heading row (verse "0") has no number and is bold. The text can be
// selected and copied; the context menu copies the verse with its reference.
Item {
    id: row
    required property int index
    required property string verse
    required property string con
    required property var conEsv
    property int textSize: 16
    signal menuRequested(int row, Item item, real x, real y)

    readonly property bool heading: verse === "0"
    readonly property bool hasEsv: conEsv !== undefined && conEsv !== null && conEsv !== ""
    readonly property string firstLine: (heading ? " " : verse + " ") + con
    readonly property alias selectedText: text.selectedText
    readonly property alias textItem: text

    objectName: "bibleVerse" + index
    implicitHeight: text.implicitHeight + 12
    Accessible.role: Accessible.ListItem
    Accessible.name: firstLine
    Accessible.description: hasEsv ? conEsv : ""
    // A tap only shows that it was felt.
    Accessible.onPressAction: flash.restart()

    ListView.onReused: text.deselect()

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: tap.pressed ? Theme.pressed : hover.hovered ? Theme.verseHovered : Theme.clear
        Rectangle {
            id: flashRect
            anchors.fill: parent
            radius: 4
            color: Theme.text
            opacity: 0
        }
    }
    SequentialAnimation {
        id: flash
        NumberAnimation { target: flashRect; property: "opacity"; to: 0.2; duration: 60 }
        NumberAnimation { target: flashRect; property: "opacity"; to: 0; duration: 200 }
    }

    TextEdit {
        id: text
        objectName: "verseText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        readOnly: true
        selectByMouse: true
        persistentSelection: false
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        text: row.firstLine + (row.hasEsv ? "\n" + row.conEsv : "")
        color: Theme.verseText
        selectionColor: Material.accent
        selectedTextColor: Theme.accentText
        // The reader's own size, on top of the app-wide scale.
        font.pixelSize: Theme.scaled(row.textSize)
        font.wordSpacing: 2
        font.bold: row.heading
        Accessible.ignored: true
        // Handlers see the press before the text does, so selecting still works.
        TapHandler {
            id: tap
            acceptedButtons: Qt.LeftButton
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => row.menuRequested(row.index, row, eventPoint.position.x + text.x,
                                                        eventPoint.position.y + text.y)
        }
        HoverHandler { id: hover }
        // The keyboard reaches every verse: Tab, then Ctrl+C, the Menu key or Shift+F10.
        activeFocusOnTab: true
        Keys.onMenuPressed: row.menuRequested(row.index, row, 0, row.height)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                row.menuRequested(row.index, row, 0, row.height)
                event.accepted = true
            }
        }
    }
}
