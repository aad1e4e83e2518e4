import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// "关注": the buttons on the presenter and album pages, the "关注" page with
// each item's new episodes, and opening an item or an announced episode.
TestCase {
    id: test
    name: "Follows"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: stackComponent; PageStack { anchors.fill: parent } }
    SignalSpy { id: toasts; target: MyApp; signalName: "toastRequested" }

    readonly property int albumId: 7001

    function artistRecord(id, shortName) {
        const fields = { id: id, sort: 1, artistCategoryId: 3, name: "主播" + shortName, oneword: "一句话",
                         shortName: shortName, artMedium: "art/" + shortName + ".jpg" }
        return Navigator.resolve("/artist?artist=" + encodeURIComponent(JSON.stringify(fields))).properties.artist
    }
    function albumRecord() {
        const fields = { id: test.albumId, name: "恩典之路", songCount: 3 }
        return Navigator.resolve("/album?album=" + encodeURIComponent(JSON.stringify(fields))).properties.album
    }
    function openPage(page, inputs) {
        const stack = createTemporaryObject(stackComponent, test)
        Navigator.show(page, inputs)
        tryCompare(stack, "busy", false)
        const screen = stack.currentItem
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        return { stack: stack, screen: screen }
    }
    function followRow(name) {
        for (let i = 0; i < Follows.count; ++i) {
            const index = Follows.index(i, 0)
            if (Follows.data(index, Follows.NameRole) === name)
                return { row: i, fresh: Follows.data(index, Follows.NewEpisodesRole) }
        }
        return null
    }

    function initTestCase() {
        verify(!Follows.available)
        testHelper.openLibrary()
        tryVerify(() => Follows.available, 3000)
        testHelper.serveAlbumSongs(test.albumId, 3)
        testHelper.serve("/cdn/json/all_ab_songs.json", 200, JSON.stringify([
            { id: 11, title: "第一讲", artistName: "ab", time: "20240101", path: "https://127.0.0.1:9/a.mp3" }]))
    }

    function test_canFollow_data() {
        return [
            { tag: "presenter", record: () => test.artistRecord(7, "ab"), can: true },
            { tag: "album", record: () => test.albumRecord(), can: true },
            { tag: "live channel", record: () => test.artistRecord(1000, "live"), can: false },
            { tag: "shipped list", record: () => test.artistRecord(49, "dp"), can: false },
            { tag: "nothing", record: () => null, can: false },
        ]
    }
    function test_canFollow(data) {
        compare(Follows.canFollow(data.record()), data.can)
    }

    // The album page's button, by keyboard: follows, lists it, unfollows.
    function test_albumButton() {
        const opened = openPage(Pages.AlbumDetail, { album: albumRecord() })
        const button = findChild(opened.screen, "followButton")
        verify(button.visible)
        compare(button.text, "关注")
        compare(button.Accessible.name, "关注")
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(button.text, "已关注")
        compare(button.Accessible.name, "已关注")
        verify(followRow("恩典之路") !== null)
        compare(followRow("恩典之路").fresh, 0) // what the page showed is known
        keyClick(Qt.Key_Space)
        compare(button.text, "关注")
        compare(followRow("恩典之路"), null)
        keyClick(Qt.Key_Return)
        compare(button.text, "已关注")
        verify(toasts.count >= 3)
    }

    // The presenter page's button sits in its header; the shipped list has none.
    function test_presenterButton() {
        const opened = openPage(Pages.ArtistDetail, { artist: artistRecord(7, "ab") })
        const button = findChild(opened.screen, "followButton")
        tryVerify(() => button.visible)
        mouseClick(button)
        compare(button.text, "已关注")
        verify(followRow("主播ab") !== null)
        // Another page of the same presenter agrees.
        const again = openPage(Pages.ArtistDetail, { artist: artistRecord(7, "ab") })
        compare(findChild(again.screen, "followButton").text, "已关注")
        button.clicked() // under the second page
        compare(findChild(again.screen, "followButton").text, "关注")
        button.clicked()
    }

    // New episodes found by the checker are counted on the "关注" page until
    // the item is opened; an announced episode's row becomes the current one.
    function test_newEpisodesCountedUntilOpened() {
        verify(followRow("恩典之路") !== null, "followed by test_albumButton")
        testHelper.serveAlbumSongs(test.albumId, 5)
        verify(testHelper.checkFollowsNow())
        tryVerify(() => !testHelper.followCheckRunning(), 5000)
        tryVerify(() => followRow("恩典之路").fresh === 2, 3000, "two new episodes")

        const stack = createTemporaryObject(stackComponent, test)
        Navigator.open("/follows")
        tryCompare(stack, "busy", false)
        const page = stack.currentItem
        compare(page.objectName, "followsPage")
        const row = followRow("恩典之路").row
        const item = findChild(page, "followRow" + row)
        verify(item)
        compare(item.Accessible.name, "恩典之路")
        verify(item.Accessible.description.indexOf("2 个新节目") >= 0, item.Accessible.description)
        verify(findChild(item, "newBadge").visible)

        // Keyboard: Tab reaches the list, Enter opens the current row.
        page.listView.forceActiveFocus()
        page.listView.currentIndex = row
        keyClick(Qt.Key_Return)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "albumDetailScreen")
        tryCompare(stack.currentItem.songs, "count", 5, 5000)
        tryVerify(() => followRow("恩典之路").fresh === 0, 3000, "seen once opened")

        // The page an announcement opens shows that episode as the current row.
        testHelper.serveAlbumSongs(test.albumId, 40)
        const focused = openPage(Pages.AlbumDetail, { album: albumRecord(), focusEpisode: String(test.albumId * 100 + 33) })
        tryCompare(focused.screen.page.listView, "currentIndex", 32, 3000)
    }

    // Delete on a row, or its button, unfollows.
    function test_unfollowFromPage() {
        const opened = openPage(Pages.AlbumDetail, { album: albumRecord() })
        const button = findChild(opened.screen, "followButton")
        if (button.text === "关注")
            mouseClick(button)
        const stack = createTemporaryObject(stackComponent, test)
        Navigator.open("/follows")
        tryCompare(stack, "busy", false)
        const page = stack.currentItem
        const before = Follows.count
        verify(before > 0)
        page.listView.forceActiveFocus()
        page.listView.currentIndex = 0
        keyClick(Qt.Key_Delete)
        compare(Follows.count, before - 1)
        while (Follows.count > 0)
            mouseClick(findChild(page, "unfollowButton"))
        tryVerify(() => findChild(page, "emptyText").visible)
    }
}
