import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The menu of a list's song rows, one per list: mark the row heard or not,
// play it next, put it at the end of the queue, and the row's own download
// and share. `list` is the CatalogList the rows come from, or the queue's
// QueueModel (`inQueue`); album, category and artist are the records of the
// page the list shows. A row opens it with openFor(); its download() and
// share() functions, where it has them, are what the last two entries run.
Menu {
    id: menu
    property ListeningStates states: null
    property QtObject list: null
    property var album: null
    property var category: null
    property var artist: null
    property bool inQueue: false
    // A "复制" entry for the row's lines (copyRequested).
    property bool copyable: false
    // The row the menu was opened for.
    property Item target: null
    readonly property int row: target ? target["index"] : -1 // qmllint disable
    readonly property bool played: states !== null && states.revision >= 0 && states.played(row)

    signal copyRequested(Item target)

    objectName: "songRowMenu"
    // The keyboard goes back to the row.
    onClosed: {
        if (menu.target)
            menu.target.forceActiveFocus()
    }

    function has(name) {
        return menu.target !== null && typeof menu.target[name] === "function" // qmllint disable
    }
    // Opens at (x, y) of `row`; from the keyboard the first entry is current.
    function openFor(row, x, y, byKeyboard) {
        menu.target = row
        menu.popup(row, x, y)
        if (byKeyboard)
            menu.currentIndex = 0
    }

    MenuItem {
        objectName: "markPlayedItem"
        text: menu.played ? "标为未听" : "标为已听"
        Accessible.name: text
        enabled: menu.states !== null
        onTriggered: menu.states.setPlayed(menu.row, !menu.played)
    }
    MenuItem {
        objectName: "playNextItem"
        text: "下一首播放"
        Accessible.name: text
        onTriggered: {
            if (menu.inQueue)
                SongModel.playNextFromQueue(menu.row)
            else
                SongModel.playNextFrom(menu.list as CatalogList, menu.row, menu.album, menu.category, menu.artist)
            MyApp.showToast("将在下一首播放")
        }
    }
    MenuItem {
        objectName: "appendItem"
        text: "添加到播放列表末尾"
        Accessible.name: text
        onTriggered: {
            // In the queue: the row moves to the end.
            if (menu.inQueue)
                SongModel.move(menu.row, SongModel.length - 1)
            else
                SongModel.appendFrom(menu.list as CatalogList, menu.row, menu.album, menu.category, menu.artist)
            MyApp.showToast("已添加到播放列表末尾")
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "downloadItem"
        text: "下载"
        Accessible.name: text
        enabled: menu.has("download")
        onTriggered: menu.target["download"]() // qmllint disable
    }
    MenuItem {
        objectName: "shareItem"
        text: "分享"
        Accessible.name: text
        enabled: menu.has("share")
        onTriggered: menu.target["share"]() // qmllint disable
    }
    MenuItem {
        objectName: "copyItem"
        text: "复制"
        Accessible.name: text
        enabled: menu.copyable
        onTriggered: menu.copyRequested(menu.target)
    }
}
