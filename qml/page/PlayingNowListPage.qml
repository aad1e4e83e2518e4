pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The whole queue, the current row marked, opened scrolled to it. A tap plays
// the row: the index moves, and the play-now flag is held for 100 ms so the
// controls underneath start it. A presenter's queue returns to the play page.
Page {
    id: page
    objectName: "playingNowListPage"
    readonly property alias list: list
    readonly property bool fromArtist: SongModel.currentArtist !== null && SongModel.currentArtist !== undefined

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                text: "‹"
                font.pixelSize: 24
                Accessible.name: qsTr("返回")
                onClicked: if (page.StackView.view) page.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("播放列表")
                font.pixelSize: 18
                elide: Text.ElideRight
            }
        }
    }

    function choose(row) {
        SongModel.currentIndex = row
        SongModel.playNow = true
        playNowWindow.restart()
    }

    Timer {
        id: playNowWindow
        interval: 100
        onTriggered: {
            SongModel.playNow = false
            if (page.fromArtist && page.StackView.view)
                page.StackView.view.pop()
        }
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: qsTr("当前还没有待播放的音频")
        opacity: 0.8
    }

    ListView {
        id: list
        objectName: "queueList"
        anchors.fill: parent
        clip: true
        reuseItems: true
        model: QueueModel { model: SongModel }
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: row
            required property int index
            required property bool current
            required property var title
            required property var albumtitle
            required property var artistName
            required property var time
            required property var artistId
            required property var avatar_sq
            readonly property string artistTime: (artistName ? artistName : "") + "-" + (time ? time : "")
            // A presenter's row (or an album episode that names its presenter) has two
            // lines; a plain album episode has one.
            readonly property bool twoLines: page.fromArtist || (artistId !== undefined && artistId !== null)
            readonly property string firstLine: title !== undefined && title !== null ? title
                : (twoLines ? artistTime : (albumtitle !== undefined && albumtitle !== null ? albumtitle : ""))
            readonly property string secondLine: twoLines ? artistTime : ""
            width: ListView.view.width
            height: 60
            highlighted: current
            Accessible.name: firstLine
            onClicked: page.choose(index)

            contentItem: RowLayout {
                spacing: 12
                Label {
                    objectName: "leadingCell"
                    Layout.preferredWidth: 44
                    horizontalAlignment: Text.AlignHCenter
                    text: row.current ? "♪" : String(row.index + 1)
                    color: row.current ? Material.accent : Material.foreground
                    font.pixelSize: row.current ? 22 : 14
                    opacity: row.current ? 1 : 0.7
                }
                NetImage {
                    visible: page.fromArtist && !!row.avatar_sq
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    round: true
                    source: row.avatar_sq ? row.avatar_sq : ""
                    label: row.firstLine
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.firstLine
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: row.current ? Material.accent : Material.foreground
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.secondLine
                        visible: text !== ""
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        opacity: 0.6
                    }
                }
            }
        }

        // Opened at the current row, at the top of the view; never again later.
        Component.onCompleted: firstScroll.start()
    }

    Timer {
        id: firstScroll
        interval: 0
        onTriggered: {
            if (SongModel.currentIndex >= 0 && SongModel.currentIndex < list.count)
                list.positionViewAtIndex(SongModel.currentIndex, ListView.Beginning)
        }
    }
}
