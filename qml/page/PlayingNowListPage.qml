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

    header: TitleBar {
        title: "播放列表"
        onBackRequested: Navigator.back()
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
            if (page.fromArtist)
                Navigator.back()
        }
    }

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: qsTr("当前还没有待播放的音频")
        opacity: 0.8
    }

    RowList {
        id: list
        objectName: "queueList"
        anchors.fill: parent
        clip: true
        reuseItems: true
        model: QueueModel { id: queue; model: SongModel }
        ScrollBar.vertical: ScrollBar {}

        // A presenter's queue shows presenter rows (with their buttons); any
        // other queue plain album rows.
        delegate: page.fromArtist ? artistRow : albumRow

        // Opened at the current row, at the top of the view; never again later.
        Component.onCompleted: firstScroll.start()
    }

    // The narrow leading cell: a note on the current row, otherwise its 1-based position.
    component Leading: Item {
        id: cell
        property int index
        property bool current
        objectName: "leadingCell"
        readonly property string text: current ? "music_note" : String(index + 1)
        implicitWidth: 44
        Icon {
            anchors.centerIn: parent
            visible: cell.current
            name: "music_note"
            size: 22
            color: Material.accent
        }
        Label {
            anchors.centerIn: parent
            visible: !cell.current
            text: String(cell.index + 1)
            font.pixelSize: Theme.textBody
            opacity: 0.7
        }
    }

    Component {
        id: albumRow
        Pressable {
            id: row
            required property int index
            required property bool current
            required property var title
            required property var albumtitle
            required property var artistName
            required property var time
            required property var artistId
            readonly property string artistTime: (artistName ? artistName : "") + "-" + (time ? time : "")
            // An album episode has one line; a presenter's programme (with an artistId) two.
            readonly property bool twoLines: artistId !== undefined && artistId !== null
            readonly property string firstLine: title !== undefined && title !== null ? title
                : (twoLines ? artistTime : (albumtitle !== undefined && albumtitle !== null ? albumtitle : ""))
            width: ListView.view.width
            height: Theme.queueRowHeight
            highlighted: current
            Accessible.name: firstLine
            onActivated: page.choose(index)

            contentItem: RowLayout {
                spacing: 12
                Leading { index: row.index; current: row.current; Layout.fillHeight: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: row.firstLine
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textRow
                        color: row.current ? Material.accent : Material.foreground
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.artistTime
                        visible: row.twoLines
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textSmall
                        opacity: 0.6
                    }
                }
            }
        }
    }

    Component {
        id: artistRow
        // The row inside takes the keyboard focus the list gives this holder.
        FocusScope {
            id: holder
            focus: ListView.isCurrentItem
            required property int index
            required property bool current
            required property var title
            required property var artistName
            required property var time
            required property var avatar_sq
            width: ListView.view.width
            height: item.implicitHeight + 4
            Accessible.name: item.firstLine
            Accessible.role: Accessible.ListItem
            Accessible.onPressAction: page.choose(index)
            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: 8
                spacing: 4
                Leading { index: holder.index; current: holder.current; Layout.fillHeight: true }
                SongItem {
                    id: item
                    focus: true
                    Layout.fillWidth: true
                    index: holder.index
                    title: holder.title
                    artistName: holder.artistName
                    time: holder.time
                    avatar_sq: holder.avatar_sq
                    current: holder.current
                    list: queue
                    artist: SongModel.currentArtist
                    onTapped: (row) => page.choose(row)
                }
            }
        }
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
