import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// One episode of the album detail list: its title and the web text, download,
// share and text buttons. A tap elsewhere plays from this row.
Pressable {
    id: row
    required property int index
    required property var title
    required property var albumtitle
    required property var artistId
    required property var artistName
    required property var time
    required property var textContent
    property CatalogList list: null
    property var category: null
    // The album the list belongs to (null where none), kept with a download.
    property var album: null
    // The list's listening states and song menu (none: no marks, no menu).
    property ListeningStates states: null
    property SongRowMenu menu: null
    signal playRequested(int row)
    signal textPageRequested(int row)

    readonly property bool hasArtist: artistId !== undefined && artistId !== null
    readonly property string artistLine: (artistName !== undefined ? artistName : "") + "-" + (time !== undefined ? time : "")
    readonly property string firstLine: (title !== undefined && title !== null && title !== "") ? title
        : hasArtist ? artistLine : (albumtitle !== undefined ? albumtitle : "")
    readonly property bool hasHtml: Records.hasSongHtml(list, index)
    readonly property bool hasText: textContent !== undefined && textContent !== null && textContent !== ""

    objectName: "songRow" + index
    Accessible.name: firstLine
    Accessible.description: mark.description
    padding: 0
    onActivated: playRequested(index)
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
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 3
    }

    background: Rectangle {
        radius: 6
        color: row.down ? Theme.pressed : row.hovered ? Theme.rowHovered : Theme.card
    }

    contentItem: RowLayout {
        spacing: 0
        // A played episode steps back.
        opacity: mark.played ? 0.55 : 1
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 2
            Label {
                objectName: "songTitle"
                Layout.fillWidth: true
                text: row.firstLine
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.textRow
            }
            Label {
                Layout.fillWidth: true
                visible: row.hasArtist
                text: row.artistLine
                elide: Text.ElideRight
                font.pixelSize: Theme.textSmall
                opacity: 0.7
            }
        }
        PlayedCheck {
            visible: mark.played
            Layout.leftMargin: 8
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
            onClicked: Records.downloadAlbumSong(MyApp.downloads, row.list, row.index, row.album, row.category)
        }
        SharePopupMenuAndroid {
            objectName: "songShareButton"
            iconColor: Material.accent
            focusPolicy: Qt.NoFocus
            Accessible.description: row.firstLine
            onShareRequested: (sheet) => Records.shareAlbumSong(sheet, row.list, row.index, row.category)
        }
        IconButton {
            objectName: "textButton"
            visible: row.hasText
            glyph: "article"
            iconColor: Material.accent
            name: "文稿"
            focusPolicy: Qt.NoFocus
            Accessible.description: row.firstLine
            onClicked: row.textPageRequested(row.index)
        }
    }
}
