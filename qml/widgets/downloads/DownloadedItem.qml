import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// One row of "已下载": a selection box, title, presenter or album, size and
// date, how much of it was heard, and the folder and delete buttons. A click,
// Enter or Space plays it; Ctrl+Space selects it.
Pressable {
    id: row
    required property int index
    required property string title
    required property string subtitle
    required property string sizeText
    required property string dateText
    required property real progress
    required property bool played
    required property bool selected
    signal playRequested(int row)
    signal deleteRequested(int row)
    signal folderRequested(int row)
    signal selectToggled(int row, bool on)

    // Presenter or album, size, date and how much was heard, in one line.
    readonly property string detailText: {
        let parts = []
        for (const part of [subtitle, sizeText, dateText,
                            played ? "已听完" : progress > 0 ? "已听 " + Math.round(progress * 100) + "%" : ""]) {
            if (part !== "")
                parts.push(part)
        }
        return parts.join(" · ")
    }

    objectName: "downloadedRow" + index
    Accessible.name: title
    Accessible.description: detailText
    padding: 0
    onActivated: playRequested(index)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && event.modifiers === Qt.ControlModifier) {
            row.selectToggled(row.index, !row.selected)
            event.accepted = true
        }
    }

    background: Rectangle {
        radius: 6
        color: row.down ? Theme.pressed : row.hovered ? Theme.rowHovered
             : row.selected ? Theme.currentRow : Theme.card
    }

    contentItem: RowLayout {
        spacing: 0
        CheckBox {
            objectName: "selectBox"
            checked: row.selected
            focusPolicy: Qt.NoFocus
            Accessible.name: "选择 " + row.title
            Accessible.onToggleAction: row.selectToggled(row.index, !row.selected)
            Accessible.onPressAction: row.selectToggled(row.index, !row.selected)
            onToggled: row.selectToggled(row.index, checked)
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing
            Layout.bottomMargin: Theme.spacing
            spacing: Theme.spacingTiny
            Label {
                objectName: "downloadedTitle"
                Layout.fillWidth: true
                text: row.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.textRow
            }
            Label {
                objectName: "downloadedDetail"
                Layout.fillWidth: true
                text: row.detailText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textSmall
                color: Theme.dimText
            }
            ProgressBar {
                objectName: "listenedProgress"
                Layout.fillWidth: true
                Layout.preferredHeight: 4
                visible: row.progress > 0 && !row.played
                value: row.progress
                Accessible.ignored: true
            }
        }
        IconButton {
            objectName: "openFolderButton"
            glyph: "folder_open"
            name: "打开所在文件夹"
            focusPolicy: Qt.NoFocus
            Accessible.description: row.title
            onClicked: row.folderRequested(row.index)
        }
        IconButton {
            objectName: "deleteDownloadedButton"
            glyph: "delete"
            name: "删除"
            focusPolicy: Qt.NoFocus
            Accessible.description: row.title
            onClicked: row.deleteRequested(row.index)
        }
    }
}
