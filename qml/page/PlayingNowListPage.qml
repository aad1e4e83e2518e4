pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The whole queue, the current row marked, opened scrolled to it. A tap plays
// the row: the index moves, and the play-now flag is held for 100 ms so the
// controls underneath start it. A presenter's queue returns to the play page.
// The listener edits the queue here: a row's handle drags it to another
// place, Alt+Up / Alt+Down move the focused row, Delete removes it, and
// "清除已播放" drops every row before the current one.
Page {
    id: page
    objectName: "playingNowListPage"
    readonly property alias list: list
    readonly property bool fromArtist: SongModel.currentArtist !== null && SongModel.currentArtist !== undefined

    header: TitleBar {
        title: "播放列表"
        onBackRequested: Navigator.back()
        IconButton {
            objectName: "clearPlayedButton"
            glyph: "playlist_remove"
            name: "清除已播放"
            enabled: SongModel.currentIndex > 0
            onClicked: SongModel.clearPlayed()
        }
    }

    // Moves a row by `step` places (the keyboard's Alt+Up / Alt+Down); the
    // moved row keeps the focus.
    function moveBy(row, step) {
        const to = row + step
        if (row < 0 || to < 0 || to >= list.count)
            return
        SongModel.move(row, to)
        list.currentIndex = to
        list.positionViewAtIndex(to, ListView.Contain)
    }
    function removeRow(row) {
        if (row < 0 || row >= list.count)
            return
        SongModel.remove(row)
        if (list.count > 0)
            list.currentIndex = Math.min(row, list.count - 1)
    }

    ListeningStates {
        id: queueStates
        rows: queue
    }
    SongRowMenu {
        id: rowMenu
        states: queueStates
        list: queue
        inQueue: true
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

        Keys.onPressed: (event) => {
            if (event.modifiers === Qt.AltModifier && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
                event.accepted = true
                page.moveBy(list.currentIndex, event.key === Qt.Key_Up ? -1 : 1)
            } else if (event.key === Qt.Key_Delete && event.modifiers === Qt.NoModifier) {
                event.accepted = true
                page.removeRow(list.currentIndex)
            }
        }

        // Where a dragged row would land: a line above that row (or below the
        // last), among the rows (a list's children scroll with them).
        Rectangle {
            objectName: "dropIndicator"
            visible: dragState.from >= 0 && dragState.to >= 0
            z: 2
            width: list.width
            height: 2
            color: Material.accent
            y: {
                const item = list.itemAtIndex(Math.min(dragState.to, list.count - 1))
                if (!item)
                    return 0
                return (dragState.to >= list.count ? item.y + item.height : item.y) - 1
            }
        }

        // Opened at the current row, at the top of the view; never again later.
        Component.onCompleted: firstScroll.start()
    }

    // The row being dragged by its handle, and the place it would take.
    QtObject {
        id: dragState
        property int from: -1
        property int to: -1
    }

    // A row's drag handle: dragging it up or down moves the row there on
    // release. `view` is the list, `drag` where the drag stands (from, to).
    component DragGrip: Item {
        id: grip
        property int index
        property ListView view
        property QtObject drag
        signal dropped(int from, int to)
        implicitWidth: 36
        Icon {
            anchors.centerIn: parent
            name: "drag_handle"
            size: 22
            opacity: gripArea.containsMouse || gripArea.pressed ? 1 : 0.5
        }
        MouseArea {
            id: gripArea
            objectName: "dragHandle"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            preventStealing: true
            onPressed: {
                grip.drag["from"] = grip.index // qmllint disable
                grip.drag["to"] = grip.index // qmllint disable
            }
            onPositionChanged: (mouse) => {
                if (!pressed)
                    return
                const view = grip.view
                const at = mapToItem(view.contentItem, mouse.x, mouse.y)
                const over = view.indexAt(view.width / 2, at.y)
                let to = at.y < 0 ? 0 : view.count
                if (over >= 0) {
                    const item = view.itemAtIndex(over)
                    // The lower half of a row puts the dragged one after it.
                    to = item && at.y > item.y + item.height / 2 ? over + 1 : over
                }
                grip.drag["to"] = to // qmllint disable
            }
            onReleased: {
                const from = grip.drag["from"] // qmllint disable
                const to = grip.drag["to"] // qmllint disable
                grip.drag["from"] = -1 // qmllint disable
                grip.drag["to"] = -1 // qmllint disable
                // Landing below rows it leaves: each of them moves up a place.
                const place = to > from ? to - 1 : to
                if (from >= 0 && place >= 0 && place !== from)
                    grip.dropped(from, place)
            }
            onCanceled: {
                grip.drag["from"] = -1 // qmllint disable
                grip.drag["to"] = -1 // qmllint disable
            }
        }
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
            Accessible.description: mark.description
            onActivated: page.choose(index)
            onMenuRequested: (x, y, byKeyboard) => rowMenu.openFor(row, x, y, byKeyboard)

            ListeningMark {
                id: mark
                states: queueStates
                rowIndex: row.index
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 56
                anchors.rightMargin: 48
                anchors.bottomMargin: 4
            }

            contentItem: RowLayout {
                spacing: 12
                Leading { index: row.index; current: row.current; Layout.fillHeight: true }
                ColumnLayout {
                    Layout.fillWidth: true
                    opacity: mark.played && !row.current ? 0.55 : 1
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
                PlayedCheck { visible: mark.played }
                DragGrip {
                    index: row.index
                    view: list
                    drag: dragState
                    Layout.fillHeight: true
                    onDropped: (from, to) => page.moveBy(from, to - from)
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
            Accessible.description: item.Accessible.description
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
                    states: queueStates
                    menu: rowMenu
                    onTapped: (row) => page.choose(row)
                }
                DragGrip {
                    index: holder.index
                    view: list
                    drag: dragState
                    Layout.fillHeight: true
                    onDropped: (from, to) => page.moveBy(from, to - from)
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
