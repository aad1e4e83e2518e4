import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The window's keys, pressed on the real window (its own process).
TestCase {
    id: tc
    name: "Shortcuts"
    when: windowShown

    function test_playerKeys() {
        testHelper.loadSongs([{ title: "一" }, { title: "二" }, { title: "三" }], 0)
        const window = Qt.createComponent("qrc:/Orvel/main.qml").createObject(null)
        window.requestActivate()
        tryVerify(() => window.active, 5000)
        const stack = window.pageStack

        keyClick(Qt.Key_Space)
        tryVerify(() => SongModel.isPlaying, 5000)
        tryVerify(() => SongModel.durationMs > 0, 5000)
        keyClick(Qt.Key_Space)
        tryVerify(() => !SongModel.isPlaying, 3000)

        // Seek keys move by ten seconds (the episodes last 20 s).
        const before = SongModel.positionMs
        keyClick(Qt.Key_Right)
        tryVerify(() => SongModel.positionMs >= 10000 && SongModel.positionMs < 13000, 3000)
        keyClick(Qt.Key_Left)
        tryVerify(() => SongModel.positionMs < 3000, 3000)
        verify(SongModel.positionMs >= Math.max(0, before - 500))

        keyClick(Qt.Key_Right, Qt.ControlModifier)
        tryCompare(SongModel, "currentIndex", 1, 3000)
        keyClick(Qt.Key_Left, Qt.ControlModifier)
        tryCompare(SongModel, "currentIndex", 0, 3000)
        tryVerify(() => SongModel.isPlaying, 5000)
        keyClick(Qt.Key_Space)
        tryVerify(() => !SongModel.isPlaying, 3000)

        // A text field keeps its Space.
        const field = Qt.createQmlObject("import QtQuick.Controls; TextField { width: 100 }", window.contentItem)
        field.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(field.text, " ")
        wait(200)
        verify(!SongModel.isPlaying)
        field.destroy()
        window.contentItem.forceActiveFocus()

        // The list and the search open once the home page is there.
        tryVerify(() => window.homeShown, 8000)
        tryCompare(stack, "busy", false)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "playingNowListPage")
        const depth = stack.depth
        keyClick(Qt.Key_L, Qt.ControlModifier) // already there
        compare(stack.depth, depth)
        keyClick(Qt.Key_Left, Qt.AltModifier)
        tryCompare(stack, "depth", depth - 1)

        // Ctrl+F opens the search, and only once.
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "searchPage")
        const searchDepth = stack.depth
        keyClick(Qt.Key_F, Qt.ControlModifier)
        compare(stack.depth, searchDepth)
        Navigator.back()
        tryCompare(stack, "depth", searchDepth - 1)

        keyClick(Qt.Key_F1)
        const dialog = findChild(window, "shortcutsDialog")
        tryVerify(() => dialog.opened, 3000)
        compare(dialog.shortcuts.length, 18)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)

        // On the Bible tab, Ctrl+F goes to the tab's own search field.
        const home = stack.get(0)
        const homeDepth = stack.depth
        home.onItemTapped(2)
        tryVerify(() => home.body.item && home.body.item.objectName === "homeBiblePage", 5000)
        const bibleField = findChild(home.body.item, "bibleSearchField")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryVerify(() => bibleField.activeFocus, 3000)
        compare(stack.depth, homeDepth)
        testHelper.stopPlayback()
        window.destroy()
    }
}
