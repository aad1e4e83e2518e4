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

    header: TitleBar {
        onBackRequested: Navigator.back()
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
            onClicked: Navigator.show(Pages.SongText, { song: SongModel.currentSong })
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
            font.pixelSize: Theme.textTitle
            Accessible.name: now.titleLine
        }

        Label {
            objectName: "reconnectingText"
            visible: now.hasSong && SongModel.reconnecting
            Layout.alignment: Qt.AlignHCenter
            text: "网络中断，正在重新连接…"
            color: Theme.warning
            font.pixelSize: Theme.textBody
            Accessible.name: text
        }

        Label {
            objectName: "noSongText"
            visible: !now.hasSong
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("当前还没有待播放的音频")
            opacity: 0.8
            font.pixelSize: Theme.textLarge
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
            onClicked: Navigator.show(Pages.NowPlayingList)
            contentItem: Row {
                spacing: 8
                Icon { name: "queue_music"; size: 22; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "播放列表"; font.pixelSize: Theme.textRow; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        // Speed (pitch kept) and the sleep timer, for the whole session.
        RowLayout {
            objectName: "listeningOptions"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            enabled: now.hasSong

            Button {
                id: speedButton
                objectName: "speedButton"
                flat: true
                text: page.speedText(MyApp.listening.speed)
                Accessible.name: "播放速度 " + text
                contentItem: Row {
                    spacing: 6
                    Icon { name: "speed"; size: 20; anchors.verticalCenter: parent.verticalCenter
                           color: MyApp.listening.speed !== 1 ? Material.accent : Material.foreground }
                    Label { text: speedButton.text; font.pixelSize: Theme.textBody; anchors.verticalCenter: parent.verticalCenter
                            color: MyApp.listening.speed !== 1 ? Material.accent : Material.foreground }
                }
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: speedMenu.open()
                Menu {
                    id: speedMenu
                    objectName: "speedMenu"
                    y: speedButton.height
                    Repeater {
                        model: MyApp.listening.speeds
                        MenuItem {
                            required property var modelData
                            text: (Math.round(modelData * 100) / 100) + "×"
                            checkable: true
                            checked: Math.abs(MyApp.listening.speed - modelData) < 0.001
                            Accessible.name: "速度 " + text
                            onTriggered: MyApp.listening.speed = modelData
                        }
                    }
                }
            }

            Button {
                id: sleepButton
                objectName: "sleepButton"
                flat: true
                readonly property string label: !MyApp.listening.sleepActive ? "定时关闭"
                    : MyApp.listening.sleepAtEndOfEpisode ? "本集结束后暂停"
                    : page.clockText(MyApp.listening.sleepRemainingMs)
                Accessible.name: "睡眠定时 " + label
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: sleepMenu.open()
                contentItem: Row {
                    spacing: 6
                    Icon { name: "bedtime"; size: 20; anchors.verticalCenter: parent.verticalCenter
                           color: MyApp.listening.sleepActive ? Material.accent : Material.foreground }
                    Label { objectName: "sleepLabel"; text: sleepButton.label; font.pixelSize: Theme.textBody
                            anchors.verticalCenter: parent.verticalCenter
                            color: MyApp.listening.sleepActive ? Material.accent : Material.foreground }
                }
                Menu {
                    id: sleepMenu
                    objectName: "sleepMenu"
                    y: sleepButton.height
                    MenuItem { text: "15 分钟"; Accessible.name: text; onTriggered: MyApp.listening.sleepAfterMinutes(15) }
                    MenuItem { text: "30 分钟"; Accessible.name: text; onTriggered: MyApp.listening.sleepAfterMinutes(30) }
                    MenuItem { text: "60 分钟"; Accessible.name: text; onTriggered: MyApp.listening.sleepAfterMinutes(60) }
                    MenuItem { text: "本集结束"; Accessible.name: text; onTriggered: MyApp.listening.sleepAtEndOfCurrentEpisode() }
                    MenuItem { text: "取消定时"; Accessible.name: text; enabled: MyApp.listening.sleepActive
                               onTriggered: MyApp.listening.cancelSleep() }
                }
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

    function speedText(speed) {
        return (Math.round(speed * 100) / 100) + "×"
    }
    function clockText(ms) {
        const seconds = Math.ceil(ms / 1000)
        const m = Math.floor(seconds / 60)
        const s = seconds % 60
        return m + ":" + (s < 10 ? "0" : "") + s
    }

    function escapeText(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
