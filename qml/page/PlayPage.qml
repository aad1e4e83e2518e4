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
    ShareSheet { id: sheet; marks: AbpMarkBloc; onToastRequested: (text, ms) => MyApp.showToast(text, ms) }

    Component { id: textPage; SongHtmlTextPage {} }
    Component { id: listPage; PlayingNowListPage {} }

    function push(component, properties) {
        if (page.StackView.view)
            page.StackView.view.push(component, properties || {})
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 0
            ToolButton {
                objectName: "backButton"
                text: "‹"
                font.pixelSize: 24
                Accessible.name: qsTr("返回")
                onClicked: if (page.StackView.view) page.StackView.view.pop()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "htmlButton"
                visible: now.hasHtml
                text: qsTr("网页")
                Accessible.name: qsTr("网页文稿")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: now.openHtml()
            }
            ToolButton {
                objectName: "textButton"
                visible: now.hasTextContent
                text: qsTr("文稿")
                Accessible.name: qsTr("文本")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: page.push(textPage, { song: SongModel.currentSong })
            }
            ToolButton {
                objectName: "albumShareButton"
                visible: now.albumShare
                text: qsTr("分享")
                Accessible.name: qsTr("分享")
                onClicked: { now.shareByAlbum(sheet); shareDialog.open() }
            }
            ToolButton {
                objectName: "artistShareButton"
                visible: now.artistShare
                text: qsTr("分享")
                Accessible.name: qsTr("分享")
                onClicked: { now.shareByArtist(sheet); shareDialog.open() }
            }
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

        ToolButton {
            objectName: "listButton"
            Layout.alignment: Qt.AlignHCenter
            enabled: now.hasSong
            text: "☰ " + qsTr("播放列表")
            Accessible.name: qsTr("播放列表")
            onClicked: page.push(listPage)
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

    // Our share dialog: the link once it is short, copy, mail, QR code.
    Dialog {
        id: shareDialog
        objectName: "shareDialog"
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        title: sheet.busy ? qsTr("正在生成链接…") : sheet.subject
        standardButtons: Dialog.Close

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: sheet.text
                wrapMode: Text.Wrap
                visible: !sheet.busy
            }
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 160
                Layout.preferredHeight: 160
                visible: sheet.qrSource !== ""
                source: sheet.qrSource
                sourceSize.width: 160
                sourceSize.height: 160
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                enabled: !sheet.busy && sheet.link !== ""
                Button { text: qsTr("复制链接"); Accessible.name: text; onClicked: sheet.copyLink() }
                Button { text: qsTr("复制全部"); Accessible.name: text; onClicked: sheet.copyAll() }
                Button { text: qsTr("邮件发送"); Accessible.name: text; onClicked: sheet.sendMail() }
            }
        }
    }
}
