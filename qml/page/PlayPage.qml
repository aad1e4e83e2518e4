import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The song that is playing: the large turning record, its two lines, the text
// and share buttons, the button to the now-playing list, and the controls.
// Everything is drawn from the queue; the page holds no playback state.
Page {
    id: page
    objectName: "playPage"
    property bool playOnOpen: false
    readonly property alias now: now

    NowPlaying { id: now; model: SongModel }

    Component { id: textPage; SongHtmlTextPage {} }
    Component { id: listPage; PlayingNowListPage {} }

    function push(component, properties) {
        if (page.StackView.view)
            page.StackView.view.push(component, properties || {})
    }

    header: TitleBar {
        onBackRequested: if (page.StackView.view) page.StackView.view.pop()
        IconButton {
            objectName: "htmlButton"
            visible: now.hasHtml
            glyph: "language"
            name: "网页文稿"
            onClicked: now.openHtml()
        }
        IconButton {
            objectName: "textButton"
            visible: now.hasTextContent
            glyph: "article"
            name: "文稿"
            onClicked: page.push(textPage, { song: SongModel.currentSong })
        }
        SharePopupMenuAndroid {
            objectName: "albumShareButton"
            visible: now.albumShare
            onShareRequested: (sheet) => now.shareByAlbum(sheet)
        }
        SharePopupMenuAndroid {
            objectName: "artistShareButton"
            visible: now.artistShare
            onShareRequested: (sheet) => now.shareByArtist(sheet)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

        AppBarLargerRecord {
            objectName: "largeRecord"
            Layout.alignment: Qt.AlignHCenter
        }

        Label {
            objectName: "songLines"
            visible: now.hasSong
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            // The title in bold, then the source line in smaller type.
            text: "<b>" + page.escapeText(now.titleLine) + "</b><br><br><small>" + page.escapeText(now.sourceLine) + "</small>"
            font.pixelSize: 18
            Accessible.name: now.titleLine
        }

        Label {
            objectName: "noSongText"
            visible: !now.hasSong
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("当前还没有待播放的音频")
            opacity: 0.8
            font.pixelSize: 16
        }

        Button {
            objectName: "listButton"
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.alignment: Qt.AlignHCenter
            enabled: now.hasSong
            flat: true
            Accessible.name: "播放列表"
            onClicked: page.push(listPage)
            contentItem: Row {
                spacing: 8
                Icon { name: "queue_music"; size: 22; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "播放列表"; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

        Player {
            objectName: "playerControls"
            Layout.fillWidth: true
            Layout.maximumWidth: 720
            Layout.alignment: Qt.AlignHCenter
            playOnOpen: page.playOnOpen
            enabled: now.hasSong
        }
    }

    function escapeText(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
