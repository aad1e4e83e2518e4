import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Orvel

// The listener's own things: the "我的" tab and its shelf, the history page,
// the rows' listening state and menu, and the queue the listener edits. The
// library is the throw-away one of this run; items are found by their
// accessible names and driven by keys.
TestCase {
    id: tc
    name: "MyLibrary"
    when: windowShown
    width: 1280
    height: 800

    Component { id: stackComponent; PageStack { width: 420; height: 760 } }
    Component { id: shelfComponent; ContinueListening {} }

    // The first visible item under `root` with this accessible name.
    function byName(root, name) {
        if (!root)
            return null
        const kids = root.children ? root.children : []
        for (let i = 0; i < kids.length; ++i) {
            const kid = kids[i]
            if (!kid.visible)
                continue
            if (kid.Accessible.name === name)
                return kid
            const found = byName(kid, name)
            if (found)
                return found
        }
        return null
    }
    function menuEntries(menu) {
        const out = []
        for (let i = 0; i < menu.count; ++i)
            out.push(menu.itemAt(i).text || "")
        return out.filter(t => t !== "")
    }
    function titles() {
        const out = []
        for (let i = 0; i < SongModel.length; ++i)
            out.push(testHelper.queueTitle(i))
        return out
    }
    function openStack() {
        const stack = createTemporaryObject(stackComponent, tc.parent)
        tryVerify(() => !stack.busy)
        return stack
    }
    function openPage(stack, route, objectName) {
        Navigator.open(route)
        tryVerify(() => !stack.busy && stack.currentItem && stack.currentItem.objectName === objectName, 3000)
        return stack.currentItem
    }
    // A queue of four episodes of 20 s, new to the library: the second heard
    // to 0:06, the third to its end.
    property int lastId: 100
    function loadHeardQueue(current) {
        const id = lastId
        lastId += 10
        testHelper.loadSongs([{ id: id + 1, title: "第一讲" }, { id: id + 2, title: "第二讲" },
                              { id: id + 3, title: "第三讲" }, { id: id + 4, title: "第四讲" }], current)
        verify(testHelper.recordHeard(1, 6000, 20000))
        verify(testHelper.recordHeard(2, 20000, 20000))
    }

    function initTestCase() {
        // The settings read the same library, as in the application.
        verify(AppSettings !== null)
        verify(testHelper.openLibrary())
    }
    function init() {
        testHelper.stopPlayback()
        tryVerify(() => !SongModel.isPlaying, 5000)
        testHelper.clearQueue()
        // Every case starts with an empty history and nothing to continue.
        verify(MyApp.library.clearHistory())
        const shelf = createTemporaryObject(shelfComponent, tc, { limit: 500 })
        shelf.refresh()
        while (shelf.count > 0) {
            verify(shelf.setPlayed(0, true))
            shelf.refresh()
        }
    }
    function cleanup() {
        testHelper.stopPlayback()
    }

    function test_myTabShelfResumesWhereItStopped() {
        loadHeardQueue(3)
        const stack = openStack()
        const home = openPage(stack, "/home", "homePage")
        // The fifth tab, after the four that were there.
        const tab = byName(home, "我的")
        verify(tab, "the 我的 tab")
        compare(tab.objectName, "homeTab4")
        tab.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(home.selectedIndex, 4)
        const body = home.body.item
        compare(body.objectName, "homeMyPage")
        for (const name of ["全部继续收听", "收听历史", "已下载", "关注", "设置"])
            verify(byName(body, name), name)

        // Started, not finished: only the second; the finished third is not on the shelf.
        tryCompare(body.continueList, "count", 1)
        waitForRendering(body.shelf)
        const card = byName(body.shelf, "第二讲")
        verify(card)
        compare(card.Accessible.description, "已听 0:06 / 0:20")
        verify(!byName(body.shelf, "第三讲"))

        // Enter on the card plays the second from where it stopped, although
        // the queue's current item was the fourth.
        body.shelf.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => SongModel.isPlaying && SongModel.url.endsWith("/2.mp3"), 5000, SongModel.url)
        verify(SongModel.positionMs >= 5500, "position " + SongModel.positionMs)
        tryVerify(() => stack.currentItem.objectName === "playPage", 3000)
    }

    function test_linksOpenTheirPages_data() {
        return [
            { tag: "全部", name: "全部继续收听", page: "continueListeningPage" },
            { tag: "收听历史", name: "收听历史", page: "listeningHistoryPage" },
        ]
    }
    function test_linksOpenTheirPages(data) {
        const stack = openStack()
        const home = openPage(stack, "/home", "homePage")
        home.selectedIndex = 4
        const link = byName(home.body.item, data.name)
        verify(link)
        link.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => !stack.busy && stack.currentItem.objectName === data.page, 3000)
    }

    function test_continuePageListsAndMarks() {
        loadHeardQueue(0)
        const stack = openStack()
        const page = openPage(stack, "/continue", "continueListeningPage")
        const list = page.list
        tryCompare(list, "count", 1)
        waitForRendering(list)
        const row = byName(list, "第二讲")
        compare(row.Accessible.description, "已听 0:06 / 0:20")
        // Its menu from the keyboard: "标为已听" takes it off the list.
        list.forceActiveFocus()
        keyClick(Qt.Key_Menu)
        keyClick(Qt.Key_Return)
        tryCompare(list, "count", 0)
        verify(findChild(page, "continueEmpty").visible)
    }

    function test_historyGroupsAndClears() {
        loadHeardQueue(0)
        const stack = openStack()
        const page = openPage(stack, "/history", "listeningHistoryPage")
        const list = page.list
        // One play each, the newest first, under "今天".
        tryCompare(list, "count", 2)
        waitForRendering(list)
        compare(list.itemAtIndex(0).Accessible.name, "第三讲")
        compare(list.itemAtIndex(1).Accessible.name, "第二讲")
        compare(list.itemAtIndex(1).Accessible.description, "已听 0:06 / 0:20")
        const headings = []
        const kids = list.contentItem.children
        for (let i = 0; i < kids.length; ++i)
            if (kids[i].objectName === "historySection" && kids[i].visible)
                headings.push(kids[i].Accessible.name)
        compare(headings, ["今天"])
        verify(!findChild(page, "historyOffNotice").visible)

        // "清除历史" asks first; cancelling keeps everything.
        const clear = byName(page.header, "清除历史")
        clear.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => page.confirmDialog.opened)
        page.confirmDialog.reject()
        tryVerify(() => !page.confirmDialog.visible)
        compare(list.count, 2)
        clear.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => page.confirmDialog.opened)
        page.confirmDialog.accept()
        tryCompare(list, "count", 0)
        verify(findChild(page, "historyEmpty").visible)
        // The items keep their progress.
        const shelf = createTemporaryObject(shelfComponent, tc)
        shelf.refresh()
        compare(shelf.count, 1)

        // Recording off: the page says so, and a new play is not recorded.
        AppSettings.historyRecording = false
        tryVerify(() => findChild(page, "historyOffNotice").visible)
        verify(testHelper.recordHeard(0, 3000, 20000))
        wait(50)
        compare(list.count, 0)
        AppSettings.historyRecording = true
        tryVerify(() => !findChild(page, "historyOffNotice").visible)
    }

    function test_queueRowsShowStateAndMenu() {
        loadHeardQueue(0)
        const stack = openStack()
        const page = openPage(stack, "/play", "playPage")
        testHelper.stopPlayback()
        Navigator.show(Pages.NowPlayingList)
        tryVerify(() => !stack.busy && stack.currentItem.objectName === "playingNowListPage", 3000)
        const list = stack.currentItem.list
        tryCompare(list, "count", 4)
        waitForRendering(list)
        const row = (i) => list.itemAtIndex(i)
        const mark = (i) => findChild(row(i), "listeningMark")
        const check = (i) => findChild(row(i), "playedCheck")
        tryCompare(row(1).Accessible, "description", "已听 0:06 / 0:20")
        verify(mark(1).visible)
        verify(!check(1).visible)
        compare(row(2).Accessible.description, "已听完")
        verify(!mark(2).visible)
        verify(check(2).visible)
        compare(row(0).Accessible.description, "")
        verify(!mark(0).visible && !check(0).visible)

        // The Menu key on the fourth row: its menu, beside download and share.
        list.forceActiveFocus()
        list.currentIndex = 3
        keyClick(Qt.Key_Menu)
        const menu = findChild(stack.currentItem, "songRowMenu")
        tryVerify(() => menu.opened)
        compare(menuEntries(menu), ["标为已听", "下一首播放", "添加到播放列表末尾", "下载", "分享", "复制"])
        // "标为已听" (the first entry, current from the keyboard).
        keyClick(Qt.Key_Return)
        tryCompare(row(3).Accessible, "description", "已听完")
        tryVerify(() => !menu.visible)
        // Shift+F10 opens it too, now offering "标为未听".
        keyClick(Qt.Key_F10, Qt.ShiftModifier)
        tryVerify(() => menu.opened)
        compare(menu.itemAt(0).text, "标为未听")
        keyClick(Qt.Key_Return)
        tryCompare(row(3).Accessible, "description", "")
        tryVerify(() => !menu.visible)
        // "下一首播放": the fourth follows the current (first) item.
        keyClick(Qt.Key_Menu)
        tryVerify(() => menu.opened)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(SongModel, "length", 4)
        compare(titles(), ["第一讲", "第四讲", "第二讲", "第三讲"])
    }

    function test_queueEditsByKeysAndDrag() {
        testHelper.loadSongs([{ id: 1, title: "一" }, { id: 2, title: "二" },
                              { id: 3, title: "三" }, { id: 4, title: "四" }], 1)
        const stack = openStack()
        Navigator.show(Pages.NowPlayingList)
        tryVerify(() => !stack.busy && stack.currentItem.objectName === "playingNowListPage", 3000)
        const page = stack.currentItem
        const list = page.list
        tryCompare(list, "count", 4)
        waitForRendering(list)

        // Alt+Up moves the focused row up; it keeps the focus.
        list.forceActiveFocus()
        list.currentIndex = 3
        keyClick(Qt.Key_Up, Qt.AltModifier)
        compare(titles(), ["一", "二", "四", "三"])
        compare(list.currentIndex, 2)
        keyClick(Qt.Key_Down, Qt.AltModifier)
        compare(titles(), ["一", "二", "三", "四"])
        compare(list.currentIndex, 3)
        // At an end nothing moves.
        keyClick(Qt.Key_Down, Qt.AltModifier)
        compare(titles(), ["一", "二", "三", "四"])

        // Delete removes the focused row; the current item stays current.
        keyClick(Qt.Key_Delete)
        compare(titles(), ["一", "二", "三"])
        compare(testHelper.queueTitle(SongModel.currentIndex), "二")

        // Dragging the third row's handle above the first puts it first.
        waitForRendering(list)
        const handle = findChild(list.itemAtIndex(2), "dragHandle")
        const first = list.itemAtIndex(0)
        const from = handle.mapToItem(list, handle.width / 2, handle.height / 2)
        const to = first.mapToItem(list, 0, first.height / 4)
        mousePress(handle, handle.width / 2, handle.height / 2)
        for (let step = 1; step <= 5; ++step)
            mouseMove(handle, handle.width / 2, handle.height / 2 + (to.y - from.y) * step / 5)
        mouseRelease(handle, handle.width / 2, handle.height / 2 + (to.y - from.y))
        compare(titles(), ["三", "一", "二"])
        compare(testHelper.queueTitle(SongModel.currentIndex), "二")

        // "清除已播放": every row before the current one goes.
        const clear = byName(page.header, "清除已播放")
        verify(clear.enabled)
        clear.clicked()
        compare(titles(), ["二"])
        compare(SongModel.currentIndex, 0)
        verify(!clear.enabled)
    }
}
