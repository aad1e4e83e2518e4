import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One row of the Bible search: a verse found (reference, then the verse with
// the match highlighted, the English beneath), the offer to go to a
// reference, or a reference that leads nowhere (said, and it does nothing).
ItemDelegate {
    id: row
    required property int index
    required property int kind
    required property string reference
    required property string verseText
    required property string secondText
    required property string label
    signal chosen(int row)

    readonly property bool isVerse: kind === BibleSearch.Verse
    readonly property bool leadsSomewhere: kind !== BibleSearch.Problem

    objectName: "bibleSearchResult" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.onPressAction: if (row.leadsSomewhere) row.chosen(row.index)
    Keys.onReturnPressed: if (row.leadsSomewhere) row.chosen(row.index)
    Keys.onEnterPressed: if (row.leadsSomewhere) row.chosen(row.index)
    onClicked: if (row.leadsSomewhere) row.chosen(row.index)
    hoverEnabled: leadsSomewhere
    // The list holds the focus and moves through its rows with the arrows, so
    // Tab leaves the list instead of stepping through every verse.
    focusPolicy: Qt.NoFocus
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    topPadding: Theme.spacing
    bottomPadding: Theme.spacing

    background: Rectangle {
        color: row.down ? Theme.pressed
             : row.ListView.isCurrentItem && row.ListView.view.activeFocus ? Theme.currentRow
             : row.hovered ? Theme.rowHovered : Theme.clear
    }

    contentItem: Column {
        spacing: Theme.spacingTiny
        Row {
            spacing: Theme.spacing
            Icon {
                visible: !row.isVerse
                anchors.verticalCenter: parent.verticalCenter
                name: row.leadsSomewhere ? "arrow_forward" : "error_outline"
                size: 20
                color: row.leadsSomewhere ? Theme.link : Theme.warning
            }
            Label {
                objectName: "reference"
                text: row.reference
                color: row.isVerse ? Theme.link : row.leadsSomewhere ? Theme.text : Theme.warning
                font.pixelSize: row.isVerse ? Theme.textBody : Theme.textLarge
                font.bold: true
                Accessible.ignored: true
            }
        }
        Text {
            objectName: "verseText"
            visible: row.isVerse
            width: parent.width
            text: row.verseText
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: Theme.verseText
            font.pixelSize: Theme.textRow
            Accessible.ignored: true
        }
        Text {
            objectName: "secondText"
            visible: row.isVerse && row.secondText !== ""
            width: parent.width
            text: row.secondText
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: Theme.dimText
            font.pixelSize: Theme.textBody
            Accessible.ignored: true
        }
    }
}
