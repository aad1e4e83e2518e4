import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The player controls: seek slider, times, previous / play-pause / next.
// The logic lives in PlayerController; this only draws it.
Item {
    id: root
    objectName: "player"
    property bool playOnOpen: false
    readonly property alias controller: ctl
    implicitHeight: column.implicitHeight
    implicitWidth: 320

    PlayerController { id: ctl; model: SongModel }

    Component.onCompleted: ctl.openModel(playOnOpen)
    Component.onDestruction: ctl.close()

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4

        Slider {
            id: slider
            objectName: "seekSlider"
            Accessible.name: "播放进度"
            Layout.fillWidth: true
            from: 0
            to: 1
            // No length to scale by until the duration is known; a live
            // stream has none and cannot be sought.
            enabled: ctl.durationKnown && !SongModel.isLive
            opacity: SongModel.isLive ? 0.3 : 1
            onPressedChanged: pressed ? ctl.dragStarted() : ctl.dragEnded(value)
            onMoved: ctl.dragMoved(value)
            Binding on value {
                value: ctl.sliderValue
                when: !slider.pressed
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Label {
                objectName: "positionLabel"
                text: SongModel.isLive ? "● 直播" : ctl.positionText
                color: SongModel.isLive ? Theme.live : Material.foreground
                opacity: 0.8
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "durationLabel"
                text: SongModel.isLive ? "LIVE" : ctl.durationText
                color: SongModel.isLive ? Theme.live : Material.foreground
                opacity: 0.8
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 24

            IconButton {
                objectName: "previousButton"
                glyph: "skip_previous"
                iconSize: 32
                name: "上一首"
                onClicked: ctl.previous()
            }
            RoundButton {
                objectName: "playPauseButton"
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                readonly property bool showsPause: ctl.isPlaying
                implicitWidth: 72
                implicitHeight: 72
                Material.background: Material.accent
                Accessible.name: ctl.isPlaying ? "暂停" : "播放"
                focusPolicy: Qt.StrongFocus
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                ToolTip.delay: 600
                contentItem: Icon {
                    name: ctl.isPlaying ? "pause" : "play_arrow"
                    size: 40
                    color: Theme.accentText
                }
                onClicked: ctl.playPause()
            }
            IconButton {
                objectName: "nextButton"
                glyph: "skip_next"
                iconSize: 32
                name: "下一首"
                onClicked: ctl.next()
            }
        }
    }
}
