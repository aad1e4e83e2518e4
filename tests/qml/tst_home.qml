import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The home shell inside the real window. Only the shell's own parts are
// checked: the tab bodies' contents belong to their screens.
TestCase {
    id: testCase
    name: "Home"
    when: windowShown

    property var window: null
    readonly property string backText: "音频播放中...\n为了更好的播放体验，请不要退出 app。\n如果需要使用其他 app 的话，请 返回桌面，谢谢。\n以后会优化后台音频播放功能。"

    function initTestCase() {
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { width: 1100, height: 760 })
        tryVerify(() => home() !== null, 4000)
    }
    function cleanupTestCase() {
        testHelper.stopPlayback()
        window.destroy()
    }
    function init() {
        // Every case starts on a fresh home page, wide, with nothing playing.
        window.width = 1100
        testHelper.clearQueue()
        testHelper.stopPlayback()
        tryVerify(() => !SongModel.isPlaying, 3000)
        const stack = window.pageStack
        tryVerify(() => !stack.busy)
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        stack.replace(stack.currentItem, "qrc:/Orvel/" + stack.source(Pages.Home), {}, StackView.Immediate)
        tryVerify(() => home() !== null && !stack.busy)
    }

    function home() {
        const page = window.pageStack.currentItem
        return page && page.objectName === "homePage" ? page : null
    }
    function tabButtons(container) {
        const out = []
        for (let i = 0; i < 5; ++i)
            out.push(findChild(container, "homeTab" + i))
        return out
    }
    function tapTab(index) {
        const button = findChild(home(), "homeTab" + index)
        verify(button, "tab " + index)
        mouseClick(button)
        compare(home().selectedIndex, index)
    }
    function range(from, to) {
        return Array.from({ length: to - from + 1 }, (_, i) => from + i)
    }
    function labels(bar) {
        const out = []
        for (let i = 0; i < bar.count; ++i)
            out.push(bar.itemAt(i).text)
        return out
    }

    function test_tabsInOrder_data() {
        return [
            { tag: "wide window: side rail", width: 1100, container: "homeRail" },
            { tag: "narrow window: bottom bar", width: 420, container: "homeBottomBar" }
        ]
    }
    function test_tabsInOrder(data) {
        window.width = data.width
        const container = findChild(home(), data.container)
        verify(container)
        tryVerify(() => container.visible)
        waitForRendering(home())
        const buttons = tabButtons(container)
        compare(buttons.map(b => b ? b.text : null), ["电台节目", "Delmar", "中英文圣经", "更多", "我的"])
        compare(buttons.map(b => b.Accessible.name), ["电台节目", "Delmar", "中英文圣经", "更多", "我的"])
        // Buttons sit in order, along the bar or down the rail.
        for (let i = 1; i < 5; ++i) {
            const a = buttons[i - 1].mapToItem(home(), 0, 0)
            const b = buttons[i].mapToItem(home(), 0, 0)
            verify(data.width > 900 ? b.y > a.y : b.x > a.x, "tab " + i + " after tab " + (i - 1))
        }
        compare(home().selectedIndex, 0)
        compare(home().header.title, "Orvel")
        verify(findChild(home(), "searchButton").visible)
        verify(findChild(home(), "shareAppButton").visible)
    }

    function test_bodiesAndFirstSelections() {
        const body = home().body
        // 0: the presenters' screen, which takes no input.
        verify(body.item)
        compare(body.item.categoryIds, undefined)
        tapTab(1)
        compare(Array.from(body.item.categoryIds), [4000, 4001, 4002])

        tapTab(2)
        const bible = body.item
        compare(bible.objectName, "homeBiblePage")
        compare(labels(bible.tabBar), ["旧约", "新约"])
        compare(bible.tabBar.currentIndex, 0)
        compare(bible.swipeView.currentItem.item.newTestament, false)
        mouseClick(bible.tabBar.itemAt(1))
        tryCompare(bible.swipeView, "currentIndex", 1)
        compare(bible.swipeView.currentItem.item.newTestament, true)

        tapTab(3)
        const more = body.item
        compare(more.objectName, "homeMorePage")
        compare(labels(more.tabBar), ["Velmora", "Keshwin", "有声灵修", "Parvin"])
        compare(more.tabBar.currentIndex, 0)
        const expected = [range(3000, 3008), range(401, 414), range(1001, 1009), range(5000, 5006)]
        for (let i = 0; i < 4; ++i) {
            more.tabBar.setCurrentIndex(i)
            tryCompare(more.swipeView, "currentIndex", i)
            tryVerify(() => more.swipeView.currentItem.item !== null)
            compare(Array.from(more.swipeView.currentItem.item.categoryIds), expected[i], more.tabLabels[i])
        }
    }

    function test_moreTabBarScrollsWhenNarrowAndCentresWhenWide() {
        tapTab(3)
        const bar = home().body.item.tabBar
        waitForRendering(bar)
        // Wide: the labels fit, the bar is centred on the page.
        const page = home().body.item
        const left = bar.mapToItem(page, 0, 0).x
        fuzzyCompare(left, page.width - (left + bar.width), 2)
        verify(bar.width < page.width)
        window.width = 360
        tryVerify(() => page.width === 360)
        tryVerify(() => bar.width <= page.width + 0.5)
        // Narrow: the labels no longer fit, the bar scrolls.
        verify(bar.contentWidth > bar.width, bar.contentWidth + " in " + bar.width)
    }

    function test_tabBodyIsBuiltAfreshOnReturn_data() {
        return [
            { tag: "Delmar", index: 1 },
            { tag: "Bible", index: 2 },
            { tag: "more", index: 3 }
        ]
    }
    function test_tabBodyIsBuiltAfreshOnReturn(data) {
        tapTab(data.index)
        const body = home().body
        const first = body.item
        first.objectName = "visited"
        if (first.tabBar) {
            first.tabBar.setCurrentIndex(1)
            tryCompare(first.swipeView, "currentIndex", 1)
        }
        tapTab(0)
        tapTab(data.index)
        verify(body.item !== first)
        verify(body.item.objectName !== "visited")
        if (body.item.tabBar)
            compare(body.item.tabBar.currentIndex, 0)
    }

    function test_shareSendsOneMarkAtOnce_data() {
        return [
            { tag: "short link still on its way", status: 200, delayMs: 10000 },
            { tag: "shortening fails", status: 500, delayMs: 0 }
        ]
    }
    function test_shareSendsOneMarkAtOnce(data) {
        if (data.status === 200)
            testHelper.serveShortLink("abc", data.delayMs)
        else
            testHelper.failShortLink(data.status)
        const before = testHelper.markPosts("/api/app/app/mark-app-shared")
        const button = findChild(home(), "shareAppButton")
        mouseClick(button)
        const marks = () => testHelper.markPosts("/api/app/app/mark-app-shared")
        tryVerify(() => marks() === before + 1, 6000)
        verify(button.dialog)
        if (data.delayMs > 0)
            verify(button.dialog.sheet.busy, "the mark did not wait for the short link")
        else
            tryVerify(() => !button.dialog.sheet.busy, 3000)
        wait(300)
        compare(marks(), before + 1)
        // "关闭" closes the dialog while the link is awaited and after it failed.
        mouseClick(findChild(button.dialog.contentItem, "closeShareButton"))
        tryVerify(() => button.dialog === null, 3000)
    }

    function test_backRequest_data() {
        return [
            { tag: "while playing: refused with the toast", playing: true },
            { tag: "nothing plays: nothing happens", playing: false }
        ]
    }
    function test_backRequest(data) {
        const page = home()
        const toast = findChild(window.contentItem.parent, "toast")
        const toastText = findChild(window.contentItem.parent, "toastText")
        tryVerify(() => !toast.visible, 4000)
        if (data.playing) {
            testHelper.loadQueue(0)
            SongModel.next()
            tryVerify(() => SongModel.isPlaying, 5000)
        }
        const depth = window.pageStack.depth
        // When the toast shows and goes, taken as it happens.
        const toastChanges = []
        const track = () => toastChanges.push(Date.now())
        toast.visibleChanged.connect(track)
        Navigator.back()
        compare(window.pageStack.currentItem, page)
        compare(window.pageStack.depth, depth)
        verify(window.visible)
        if (data.playing) {
            compare(toastText.text, backText)
            compare(toastText.font.pixelSize, 12)
            tryVerify(() => toast.visible)
            // Shown for 3 s (a busy machine only makes it longer), then gone.
            tryVerify(() => !toast.visible, 10000)
            toast.visibleChanged.disconnect(track)
            compare(toastChanges.length, 2)
            verify(toastChanges[1] - toastChanges[0] >= 2800, "shown for " + (toastChanges[1] - toastChanges[0]) + " ms")
        } else {
            toast.visibleChanged.disconnect(track)
            wait(200)
            verify(!toast.visible)
        }
    }

    function test_searchActionOpensSearchPage() {
        mouseClick(findChild(home(), "searchButton"))
        tryVerify(() => window.pageStack.currentItem.objectName === "searchPage")
        compare(window.pageStack.depth, 2)
        tryVerify(() => !window.pageStack.busy)
        Navigator.back()
        tryVerify(() => home() !== null)
    }
}
