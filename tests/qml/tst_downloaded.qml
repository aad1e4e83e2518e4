import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// "已下载" driven by keys and found by accessible names: the rows, the
// filter, the sort, a click that queues the album's downloads in order, and
// deleting with the confirmation.
TestCase {
    id: test
    name: "Downloaded"
    when: windowShown
    visible: true
    width: 800
    height: 600

    readonly property real day: 24 * 3600 * 1000
    readonly property real now: Date.now()

    Component {
        id: stackComponent
        PageStack { anchors.fill: parent }
    }

    function named(root, name) {
        if (!root)
            return null
        if (root.Accessible && root.Accessible.name === name && root.visible !== false)
            return root
        const kids = [].concat(Array.from(root.children || []),
                               root.contentItem && root.contentItem !== root ? [root.contentItem] : [])
        for (const kid of kids) {
            const found = named(kid, name)
            if (found)
                return found
        }
        return null
    }

    // The rows' accessible names, in the list's order.
    function rowNames(list) {
        const out = []
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            const row = findChild(list, "downloadedRow" + i)
            out.push(row ? row.Accessible.name : "?")
        }
        return out
    }

    property var paths: ({})

    function initTestCase() {
        verify(testHelper.openLibrary())
        // Album 7's second and first episode, an episode of no list, and album 8's.
        paths.second = testHelper.keepDownload(702, "第2讲 信心", "林牧师", 7, "恩典之路", 1, 0, now - 3 * day)
        paths.first = testHelper.keepDownload(701, "第1讲 恩典", "林牧师", 7, "恩典之路", 0, 2 * 1024 * 1024, now - 2 * day)
        paths.single = testHelper.keepDownload(901, "安静的早晨", "", 0, "", 0, 1024, now - day)
        paths.other = testHelper.keepDownload(801, "雅歌", "", 8, "诗歌智慧书", 0, 4096, now)
        for (const key in paths)
            verify(paths[key] !== "", key)
    }

    function openPage() {
        const stack = createTemporaryObject(stackComponent, test)
        Navigator.open("/downloaded")
        tryCompare(stack, "busy", false)
        const page = stack.currentItem
        compare(page.objectName, "downloadedPage")
        const list = findChild(page, "downloadedList")
        tryCompare(list, "count", page.library.count)
        return page
    }

    function test_listSortFilter() {
        const page = openPage()
        const list = page.listView
        compare(rowNames(list), ["雅歌", "安静的早晨", "第1讲 恩典", "第2讲 信心"])
        // Presenter (else album), size, date, listening state.
        const detail = findChild(named(list, "第1讲 恩典"), "downloadedDetail").text
        verify(detail.startsWith("林牧师 · 2.0 MB · "), detail)
        verify(findChild(named(list, "雅歌"), "downloadedDetail").text.startsWith("诗歌智慧书 · "))
        const total = findChild(page, "downloadedTotal")
        compare(total.Accessible.name, "4 项 · 全部下载占用 " + MyApp.offlineLibrary.totalSizeText)

        // Sort by title through the box, with keys.
        const sort = named(page, "排序：按日期")
        sort.forceActiveFocus()
        keyClick(Qt.Key_Down)
        tryCompare(MyApp.offlineLibrary, "sortOrder", OfflineLibrary.ByTitle)
        compare(sort.Accessible.name, "排序：按标题")
        compare(rowNames(list), ["安静的早晨", "第1讲 恩典", "第2讲 信心", "雅歌"])
        keyClick(Qt.Key_Up)
        tryCompare(MyApp.offlineLibrary, "sortOrder", OfflineLibrary.ByDate)

        // The filter matches title, presenter and album; the total stays the whole library's.
        const filter = named(page, "筛选已下载")
        filter.forceActiveFocus()
        keyClick(Qt.Key_L)
        compare(list.count, 0)
        compare(findChild(page, "downloadedEmpty").text, "没有符合条件的下载")
        keyClick(Qt.Key_Backspace)
        // As an input method commits Chinese text.
        filter.insert(filter.cursorPosition, "恩典")
        compare(filter.text, "恩典")
        compare(rowNames(list), ["第1讲 恩典", "第2讲 信心"])
        compare(total.Accessible.name, "2 项 · 全部下载占用 " + MyApp.offlineLibrary.totalSizeText)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(list.count, 4)
    }

    function test_clickQueuesTheAlbumInOrder() {
        const page = openPage()
        const list = page.listView
        // Down from the filter reaches the rows; Enter plays the current one.
        named(page, "筛选已下载").forceActiveFocus()
        keyClick(Qt.Key_Down)
        verify(list.activeFocus)
        while (list.currentItem.Accessible.name !== "第2讲 信心")
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(page.StackView.view, "busy", false)
        // The album's downloads in the album's order, at the row clicked, from the file.
        compare(testHelper.queueTitles(), ["第1讲 恩典", "第2讲 信心"])
        compare(SongModel.currentIndex, 1)
        tryVerify(() => SongModel.url.indexOf("702.mp3") >= 0 && SongModel.url.indexOf("https:") < 0, 3000, SongModel.url)
        testHelper.stopPlayback()
    }

    function test_deleteWithConfirmation() {
        const extra1 = testHelper.keepDownload(611, "删一", "", 0, "", 0, 1024 * 1024, now - 10 * day)
        const extra2 = testHelper.keepDownload(612, "删二", "", 0, "", 0, 1024 * 1024, now - 11 * day)
        const page = openPage()
        const list = page.listView
        const count = list.count

        // Select two rows with Ctrl+Space, then Delete asks about both.
        list.forceActiveFocus()
        for (const name of ["删一", "删二"]) {
            list.currentIndex = rowNames(list).indexOf(name)
            keyClick(Qt.Key_Space, Qt.ControlModifier)
        }
        compare(MyApp.offlineLibrary.selectedCount, 2)
        compare(named(page, "已选 2 项").visible, true)
        keyClick(Qt.Key_Delete)
        const dialog = page.confirmDialog
        tryCompare(dialog, "opened", true)
        compare(named(dialog.contentItem, "删除 2 个文件，释放 2.0 MB？").visible, true)
        // Cancel keeps everything.
        mouseClick(named(dialog.footer, "取消"))
        tryCompare(dialog, "visible", false)
        compare(list.count, count)
        verify(testHelper.fileExists(extra1))

        keyClick(Qt.Key_Delete)
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(list.count, count - 2)
        verify(!testHelper.fileExists(extra1))
        verify(!testHelper.fileExists(extra2))
        compare(MyApp.offlineLibrary.selectedCount, 0)

        // One row through its own button.
        const extra3 = testHelper.keepDownload(613, "删三", "", 0, "", 0, 2048, now - 12 * day)
        tryCompare(list, "count", count - 1)
        list.positionViewAtEnd()
        const row = named(list, "删三")
        mouseClick(named(row, "删除"))
        tryCompare(dialog, "opened", true)
        compare(dialog.text, "删除 1 个文件，释放 2.0 KB？")
        mouseClick(named(dialog.footer, "删除"))
        tryCompare(list, "count", count - 2)
        verify(!testHelper.fileExists(extra3))
    }

    function test_fileRemovedOutsideGoesWhenShownAgain() {
        const path = testHelper.keepDownload(614, "外面删掉", "", 0, "", 0, 100, now - 20 * day)
        const page = openPage()
        const count = page.listView.count
        verify(testHelper.removeFile(path))
        page.library.refresh()
        compare(page.listView.count, count - 1)
    }
}
