import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The album detail screen against the test server, and the "/album" route.
TestCase {
    id: test
    name: "AlbumDetail"
    when: windowShown
    // Shown, so the pages lay out and take clicks.
    visible: true
    width: 800
    height: 600

    function albumJson(id, name) {
        return JSON.stringify({ id: id, name: name, songCount: 3, albumCategoryId: 4000 })
    }
    function albumRecord(id, name) {
        const r = Navigator.resolve("/album?album=" + encodeURIComponent(albumJson(id, name)))
        compare(r.page, Pages.AlbumDetail)
        return r.properties.album
    }

    Component {
        id: stackComponent
        PageStack { anchors.fill: parent }
    }
    Component {
        id: screenComponent
        AlbumDetailScreen {}
    }

    function openScreen(id, name) {
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(screenComponent, { album: albumRecord(id, name) }, StackView.Immediate)
        tryVerify(() => stack.currentItem.visible, 3000, "screen shown")
        return stack
    }

    function test_route_data() {
        return [
            { tag: "good", name: "/album?album=" + encodeURIComponent(albumJson(3, "平安 & 喜乐")),
              page: Pages.AlbumDetail, albumName: "平安 & 喜乐" },
            { tag: "plus becomes space", name: "/album?album=" + encodeURIComponent(albumJson(3, "a b")).replace("%20", "+"),
              page: Pages.AlbumDetail, albumName: "a b" },
            { tag: "malformed JSON", name: "/album?album=%7Bid", page: Pages.None },
            { tag: "record rejected", name: "/album?album=" + encodeURIComponent('{"id":"x","name":1}'), page: Pages.None },
            { tag: "missing parameter", name: "/album", page: Pages.Splash },
        ]
    }
    function test_route(data) {
        const r = Navigator.resolve(data.name)
        compare(r.page, data.page)
        if (data.page === Pages.None) {
            verify(!r.opens)
            verify(r.error.length > 0)
            return
        }
        if (data.albumName)
            compare(Records.albumFields(r.properties.album).name, data.albumName)
    }

    // The command-line form: an unknown page opens nothing, like a malformed record.
    function test_resolveLink() {
        compare(Navigator.resolveLink("/nowhere").page, Pages.None)
        compare(Navigator.resolveLink("https://example.org/#/album").page, Pages.None)
        compare(Navigator.resolveLink("/album?album=" + encodeURIComponent(albumJson(1, "x"))).page, Pages.AlbumDetail)
    }

    function test_states_data() {
        return [
            { tag: "loaded", id: 11, count: 3 },
            { tag: "empty", id: 12, body: "[]" },
            { tag: "error", id: 13, status: 500, body: "{}" },
        ]
    }
    function test_states(data) {
        if (data.count)
            testHelper.serveAlbumSongs(data.id, data.count)
        else
            testHelper.serveAlbumBody(data.id, data.status || 200, data.body)
        const stack = openScreen(data.id, "专辑" + data.id)
        const screen = stack.currentItem
        compare(findChild(screen, "titleText").text, "专辑" + data.id)
        tryVerify(() => screen.songs.status === CatalogList.Loaded || screen.songs.status === CatalogList.Error
                  || (data.body === "[]" && screen.songs.status === CatalogList.Empty), 5000)
        const error = findChild(screen, "errorText")
        const view = screen.page.listView
        if (data.tag === "error") {
            verify(error.visible)
            compare(error.text, "Something went wrong")
            compare(error.color.toString(), "#ff0000")
            return
        }
        verify(!error.visible)
        if (data.tag === "empty") {
            compare(screen.songs.count, 0)
            compare(view.count, 0)
            return
        }
        compare(view.count, 3)
        tryVerify(() => findChild(view, "songRow2") !== null)
        const rows = [findChild(view, "songRow0"), findChild(view, "songRow1"), findChild(view, "songRow2")]
        compare(rows[0].Accessible.name, "第1集 平安")
        // No title: the album title stands in.
        compare(findChild(rows[1], "songTitle").text, "专辑第2集")
        // Web text and text buttons only where the song has them.
        verify(findChild(rows[0], "webTextButton").visible)
        verify(findChild(rows[0], "textButton").visible)
        verify(!findChild(rows[2], "webTextButton").visible)
        verify(!findChild(rows[2], "textButton").visible)
        verify(findChild(rows[2], "downloadButton").visible)
        verify(findChild(rows[2], "songShareButton").visible)
    }

    function test_rowButtons() {
        testHelper.serveAlbumSongs(14, 3)
        const stack = openScreen(14, "专辑14")
        const view = stack.currentItem.page.listView
        tryVerify(() => findChild(view, "songRow0") !== null, 5000)
        const row = findChild(view, "songRow0")
        const before = testHelper.launched().length
        mouseClick(findChild(row, "webTextButton"))
        tryVerify(() => testHelper.launched().length === before + 1)
        compare(testHelper.launched()[before], "https://" + testHelper.serverBase() + "/cdn/text/html/albums/x.html")
        testHelper.clearLaunched()
        // The text button opens the text page over the album.
        mouseClick(findChild(row, "textButton"))
        tryVerify(() => stack.currentItem.objectName === "songHtmlTextPage")
        compare(findChild(stack.currentItem, "titleText").text, "第1集 平安")
    }

    function test_rowTapFillsQueue() {
        testHelper.serveAlbumSongs(15, 3)
        const stack = openScreen(15, "专辑15")
        const view = stack.currentItem.page.listView
        tryVerify(() => findChild(view, "songRow1") !== null, 5000)
        const row = findChild(view, "songRow1")
        // On the row's text, away from its buttons.
        mouseClick(row, 40, row.height / 2)
        compare(SongModel.length, 3)
        compare(SongModel.currentIndex, 1)
        compare(SongModel.currentSong.id, 1502)
        compare(Records.albumFields(SongModel.currentAlbum).id, 15)
        // Opened without a category: the queue's category is cleared.
        verify(!SongModel.currentAlbumCategory)
    }

    // The keyboard alone: Tab reaches the list once (never a row's buttons), the
    // arrows move between rows, Enter and Space play the current one.
    function test_keyboard() {
        testHelper.serveAlbumSongs(17, 3)
        const stack = openScreen(17, "专辑17")
        const screen = stack.currentItem
        const view = screen.page.listView
        tryVerify(() => findChild(view, "songRow2") !== null, 5000)
        findChild(screen, "backButton").forceActiveFocus(Qt.TabFocusReason)
        const names = [test.Window.activeFocusItem.Accessible.name]
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab)
            names.push(test.Window.activeFocusItem ? test.Window.activeFocusItem.Accessible.name : "")
        }
        compare(names, ["返回", "下载全部", "分享", "第1集 平安", "返回"])
        // A row's buttons keep their names and say which row they act on.
        const row = findChild(view, "songRow0")
        for (const button of ["webTextButton", "downloadButton", "songShareButton", "textButton"]) {
            const b = findChild(row, button)
            verify(!b.activeFocusOnTab, button)
            compare(b.Accessible.description, "第1集 平安")
        }
        compare(findChild(row, "downloadButton").Accessible.name, "下载")

        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        compare(test.Window.activeFocusItem, row)
        verify(findChild(row, "keyboardFocus").visible)
        keyClick(Qt.Key_Down)
        compare(view.currentIndex, 1)
        compare(test.Window.activeFocusItem, findChild(view, "songRow1"))
        keyClick(Qt.Key_Return)
        tryCompare(SongModel, "currentIndex", 1)
        compare(SongModel.length, 3)
        compare(SongModel.currentSong.id, 1702)
        tryVerify(() => stack.currentItem.objectName === "playPage")
        stack.pop(null, StackView.Immediate)

        view.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        tryCompare(SongModel, "currentIndex", 2)
        testHelper.stopPlayback()
    }

    function test_launchLink_data() {
        const album = "/album?album=" + encodeURIComponent(albumJson(16, "链接专辑"))
        return [
            { tag: "web-app link", link: "https://" + testHelper.serverBase() + "/web/#" + album, opens: true },
            { tag: "malformed JSON", link: "/album?album=%7B", opens: false },
            { tag: "foreign link", link: "https://example.org/#" + album, opens: false },
        ]
    }
    function test_launchLink(data) {
        testHelper.serveAlbumSongs(16, 1)
        // Nothing may play on from an earlier test: its end would move the queue on.
        testHelper.stopPlayback()
        tryVerify(() => !SongModel.isPlaying, 3000)
        testHelper.loadQueue(2)
        const queueSong = SongModel.currentSong.id
        testHelper.setLaunchLink(data.link)
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const window = component.createObject(null)
        testHelper.setLaunchLink("")
        const stack = window.pageStack
        tryVerify(() => stack.currentItem && stack.currentItem.objectName !== "splashPage"
                  && !stack.busy, 5000)
        if (data.opens) {
            tryCompare(stack, "depth", 2)
            compare(stack.currentItem.objectName, "albumDetailScreen")
            compare(findChild(stack.currentItem, "titleText").text, "链接专辑")
            // Back is not taken while a page change is still running.
            tryCompare(stack, "busy", false)
            Navigator.back()
            tryCompare(stack, "depth", 1)
        } else {
            wait(100)
            compare(stack.depth, 1)
            compare(stack.currentItem.objectName, "homePage")
            const toast = findChild(window.contentItem.parent, "toastText")
            tryCompare(toast, "text", "无法打开这个链接")
        }
        compare(SongModel.currentSong.id, queueSong)
        compare(window.minimumWidth, 360)
        compare(window.minimumHeight, 480)
        window.destroy()
    }

    function test_windowGeometryStored() {
        MyApp.saveWindowGeometry(10, 20, 700, 500)
        compare(MyApp.windowGeometry(), { x: 10, y: 20, width: 700, height: 500 })
    }
}
