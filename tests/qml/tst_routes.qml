import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The route table through the window, as links reach it.
TestCase {
    id: testCase
    name: "Routes"
    when: windowShown

    property var window: null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        tryVerify(() => window.pageStack.currentItem && window.pageStack.currentItem.objectName === "homePage", 4000)
    }
    function cleanupTestCase() {
        testHelper.stopPlayback()
        window.destroy()
    }
    function init() {
        const stack = window.pageStack
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        testHelper.stopPlayback()
    }

    function toastText() {
        return findChild(window.contentItem.parent, "toastText")
    }
    function songJson(id, title, path) {
        return JSON.stringify({ id: id, title: title, path: path })
    }

    function test_routeTable_data() {
        const albumJson = JSON.stringify({ id: 5, name: "Grace+Hope & 平安", songCount: 2 })
        return [
            { tag: "demo with result", name: "/demo?result=ok", page: "demoPage", text: "result: ok" },
            { tag: "demo without parameters", name: "/demo", page: "demoPage", text: "result: null" },
            { tag: "repeated parameter: the first value", name: "/demo?result=a&result=b", page: "demoPage",
              text: "result: a" },
            { tag: "plus is a space, then percent-decoding", name: "/demo?result=a+b%2Bc%26d", page: "demoPage",
              text: "result: a b+c&d" },
            { tag: "percent-encoded album", name: "/album?album=" + encodeURIComponent(albumJson),
              page: "albumDetailScreen", albumName: "Grace+Hope & 平安" },
            { tag: "plus in a raw album query", name: "/album?album={\"id\":5,\"name\":\"Grace+Hope\",\"songCount\":1}",
              page: "albumDetailScreen", albumName: "Grace Hope" },
            { tag: "album that is not JSON", name: "/album?album=%7Bnot", page: null, toast: "无法打开这个链接" },
            { tag: "album the record rejects", name: "/album?album=" + encodeURIComponent("{\"id\":\"5\"}"),
              page: null, toast: "无法打开这个链接" },
            { tag: "unknown path", name: "/nowhere?x=1", page: "", empty: true },
        ]
    }
    function test_routeTable(data) {
        const stack = window.pageStack
        const depth = stack.depth
        const before = stack.currentItem
        MyApp.showToast("-", 1)
        Navigator.open(data.name)
        if (data.page === null) {
            // Nothing opens; the user is told.
            compare(stack.depth, depth)
            compare(stack.currentItem, before)
            compare(toastText().text, data.toast)
            return
        }
        tryVerify(() => stack.depth === depth + 1)
        const page = stack.currentItem
        if (data.empty) {
            compare(page.width, 0)
            compare(page.height, 0)
            return
        }
        compare(page.objectName, data.page)
        if (data.text !== undefined) {
            const label = findChild(page, "demoText")
            verify(label.text.startsWith("songModel.isPlaying: false \n message:  \n"), label.text)
            verify(label.text.endsWith(data.text), label.text)
        }
        if (data.albumName !== undefined) {
            compare(Records.albumFields(page.album).name, data.albumName)
            compare(page.category, null)
        }
    }

    function test_demoFollowsThePlayingFlag() {
        testHelper.loadQueue(0)
        Navigator.open("/demo")
        const label = findChild(window.pageStack.currentItem, "demoText")
        verify(label.text.startsWith("songModel.isPlaying: false"))
        SongModel.next()
        tryVerify(() => label.text.startsWith("songModel.isPlaying: true"), 5000)
        testHelper.stopPlayback()
        tryVerify(() => label.text.startsWith("songModel.isPlaying: false"), 3000)
    }

    function test_playRoutes_data() {
        return [
            { tag: "song link replaces a queue at index 2", queue: true, index: 2, song: true },
            { tag: "no song: the queue as it is plays", queue: true, index: 1, song: false },
            { tag: "no song, empty queue: the no-song page", queue: false, index: 0, song: false },
            { tag: "malformed song: nothing opens, queue kept", queue: true, index: 2, song: "bad" }
        ]
    }
    function test_playRoutes(data) {
        const stack = window.pageStack
        const depth = stack.depth
        if (data.queue)
            testHelper.loadQueue(data.index)
        else
            testHelper.clearQueue()
        const path = testHelper.serveEpisode("linked", 6)
        let name = "/play"
        if (data.song === true)
            name += "?song=" + encodeURIComponent(songJson(901, "链接里的一集", path))
        else if (data.song === "bad")
            name += "?song=" + encodeURIComponent("{\"id\": 901}")
        MyApp.showToast("-", 1)
        Navigator.open(name)
        if (data.song === "bad") {
            compare(stack.depth, depth)
            compare(toastText().text, "无法打开这个链接")
            compare(SongModel.length, 3)
            compare(SongModel.currentIndex, data.index)
            return
        }
        tryVerify(() => stack.depth === depth + 1)
        compare(stack.currentItem.objectName, "playPage")
        if (!data.queue) {
            compare(SongModel.length, 0)
            verify(findChild(stack.currentItem, "noSongText").visible)
            wait(500)
            verify(!SongModel.isPlaying)
            return
        }
        tryVerify(() => SongModel.isPlaying, 5000)
        if (data.song) {
            compare(SongModel.length, 1)
            compare(SongModel.currentIndex, 0)
            tryCompare(SongModel, "url", path, 5000)
        } else {
            compare(SongModel.length, 3)
            compare(SongModel.currentIndex, data.index)
        }
        testHelper.stopPlayback()
    }

    function test_routeWithoutItsParameterShowsSplashThenHome() {
        const stack = window.pageStack
        Navigator.open("/album")
        compare(stack.currentItem.objectName, "splashPage")
        tryVerify(() => stack.currentItem.objectName === "homePage", 3500)
        compare(stack.currentItem.selectedIndex, 0)
    }

    function test_linkFromLaterStartOpensOverHome() {
        const stack = window.pageStack
        const depth = stack.depth
        MyApp.receiveLink("/demo?result=from+later+start")
        tryVerify(() => stack.depth === depth + 1)
        verify(findChild(stack.currentItem, "demoText").text.endsWith("result: from later start"))
        // A link that cannot be read opens nothing.
        MyApp.receiveLink("/album?album=%7B")
        compare(stack.depth, depth + 1)
        compare(toastText().text, "无法打开这个链接")
    }
}
