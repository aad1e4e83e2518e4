import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// A presenter's programme row: picture, two lines, and the web text, download
// and share buttons. A tap elsewhere runs the list's own action (`tapped`).
// `list` is the CatalogList or the queue (QueueModel) the row comes from.
Pressable {
    id: row
    required property int index
    required property var title
    required property var artistName
    required property var time
    required property var avatar_sq
    property QtObject list: null
    property var artist: null
    // The now-playing list marks its current row.
    property bool current: false
    // The list's listening states and song menu (none: no marks, no menu).
    property ListeningStates states: null
    property SongRowMenu menu: null
    signal tapped(int row)

    readonly property string artistTime: (artistName !== undefined && artistName !== null ? artistName : "") + "-"
                                         + (time !== undefined && time !== null ? time : "")
    readonly property string firstLine: (title !== undefined && title !== null) ? title : artistTime
    readonly property bool hasHtml: Records.hasSongHtml(list, index)

    objectName: "songItem" + index
    Accessible.name: firstLine
    Accessible.description: mark.description
    padding: 0
    highlighted: current
    onActivated: tapped(index)
    onMenuRequested: (x, y, byKeyboard) => {
        if (row.menu)
            row.menu.openFor(row, x, y, byKeyboard)
    }

    // What the row menu's last entries run: the row's own buttons.
    function press(name) {
        const kids = row.contentItem.children
        for (let i = 0; i < kids.length; ++i) {
            const button = kids[i] as AbstractButton
            if (button && button.objectName === name)
                button.clicked()
        }
    }
    function download() { press("downloadButton") }
    function share() { press("songShareButton") }

    ListeningMark {
        id: mark
        states: row.states
        rowIndex: row.index
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 3
    }

    background: Rectangle {
        radius: 6
        color: row.down ? Theme.pressed : row.current ? Theme.currentRow : row.hovered ? Theme.rowHovered : Theme.card
    }

    contentItem: RowLayout {
        spacing: 8
        // A played programme steps back.
        opacity: mark.played ? 0.55 : 1
        NetImage {
            objectName: "songAvatar"
            visible: !!row.avatar_sq
            Layout.leftMargin: 12
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            round: true
            source: row.avatar_sq ? row.avatar_sq : ""
            label: row.firstLine
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: row.avatar_sq ? 0 : 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 2
            Label {
                objectName: "songTitle"
                Layout.fillWidth: true
                text: row.firstLine
                elide: Text.ElideRight
                font.pixelSize: Theme.textRow
                color: row.current ? Material.accent : Material.foreground
            }
            Label {
                objectName: "songSubtitle"
                Layout.fillWidth: true
                text: row.artistTime
                elide: Text.ElideRight
                font.pixelSize: Theme.textSmall
                opacity: 0.7
            }
        }
        PlayedCheck {
            visible: mark.played
        }
        IconButton {
            objectName: "webTextButton"
            visible: row.hasHtml
            glyph: "language"
            name: "网页文稿"
            focusPolicy: Qt.NoFocus
            Accessible.description: row.firstLine
            onClicked: Records.openSongHtml(row.list, row.index)
        }
        IconButton {
            objectName: "downloadButton"
            glyph: "download"
            name: "下载"
            focusPolicy: Qt.NoFocus
            Accessible.description: row.firstLine
            onClicked: Records.downloadArtistSong(MyApp.downloads, row.list, row.index, row.artist)
        }
        SharePopupMenuAndroid {
            objectName: "songShareButton"
            iconColor: Material.accent
            focusPolicy: Qt.NoFocus
            Accessible.description: row.firstLine
            onShareRequested: (sheet) => Records.shareArtistSong(sheet, row.list, row.index, row.artist)
        }
    }
}
