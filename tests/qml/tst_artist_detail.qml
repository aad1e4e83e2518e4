import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// A presenter's page: both inputs, the header's parts, the order button, the
// past albums and the live stream, against the test server.
TestCase {
    id: test
    name: "ArtistDetail"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: stackComponent; PageStack { anchors.fill: parent } }

    function artistJson(id, name, shortName, extra) {
        return Object.assign({ id: id, sort: 1, artistCategoryId: 3, name: name, oneword: "一句话",
                               shortName: shortName }, extra || {})
    }
    function songsJson(shortName, count) {
        const list = []
        for (let i = 1; i <= count; ++i)
            list.push({ id: i, title: shortName + "第" + i + "集", artistName: shortName, time: "2024010" + i,
                        path: testHelper.serveAudio("/audio/" + shortName + i + ".mp3", 3) })
        return JSON.stringify(list)
    }
    function initTestCase() {
        testHelper.serve("/cdn/albumjson/artist.json", 200, JSON.stringify([
            artistJson(7, "平安", "ab", { past: false, cbox: "https://chat.example/ab", artMedium: "art/ab.jpg" }),
            artistJson(8, "喜乐", "cd"),
        ]))
        testHelper.serve("/cdn/json/all_ab_songs.json", 200, songsJson("ab", 3), 600)
        testHelper.serve("/cdn/json/all_cd_songs.json", 200, songsJson("cd", 2))
    }
    function cleanupTestCase() { testHelper.stopPlayback() }

    function open(name) {
        const r = Navigator.resolve(name)
        compare(r.page, Pages.ArtistDetail)
        const stack = createTemporaryObject(stackComponent, test)
        Navigator.show(r.page, r.properties)
        return stack
    }
    function openArtist(fields) {
        return open("/artist?artist=" + encodeURIComponent(JSON.stringify(fields)))
    }
    function titles(screen) {
        const out = []
        for (let i = 0; i < screen.songs.count; ++i)
            out.push(screen.songs.rowMap(i).title)
        return out
    }

    // Unknown short name: the plain bar and the red text. Known: plain bar and the
    // spinner, then the full header of the artist found and its songs.
    function test_shortName() {
        const unknown = open("/p?p=nobody").currentItem
        verify(unknown.page.headerBar.plain)
        tryCompare(unknown.songs, "status", CatalogList.Error, 5000)
        verify(unknown.page.headerBar.plain)
        const error = findChild(unknown, "errorText")
        verify(error.visible)
        compare(error.text, "未获取到资源，请稍后再试")
        compare(error.color.toString(), "#ff0000")

        // An empty short name is a lookup that finds nobody, not a blank page.
        const empty = open("/p?p=").currentItem
        tryCompare(empty.songs, "status", CatalogList.Error, 5000)
        verify(empty.page.headerBar.plain)
        verify(findChild(empty, "errorText").visible)

        const screen = open("/p?p=ab").currentItem
        tryCompare(screen.songs, "status", CatalogList.Loading)
        verify(screen.page.headerBar.plain)
        verify(findChild(screen, "loadingIndicator").visible)
        verify(!findChild(screen, "headerTitle").visible)
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        verify(!screen.page.headerBar.plain)
        compare(findChild(screen, "headerTitle").text, " 平安")
        compare(titles(screen), ["ab第3集", "ab第2集", "ab第1集"])
        verify(findChild(screen, "chatButton").visible)
        // "past": false still offers the past albums.
        verify(findChild(screen, "pastChip").visible)
        compare(screen.page.headerBar.source.toString(), testHelper.imageAddress("art/ab.jpg"))

        // The order button: reversed true, then false; the plain bar while it loads.
        const order = findChild(screen, "orderButton")
        verify(order.visible)
        const before = testHelper.requestCount("/cdn/json/all_ab_songs.json")
        order.clicked()
        verify(screen.page.orderReversed)
        tryCompare(screen.songs, "status", CatalogList.Loading)
        verify(screen.page.headerBar.plain)
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        verify(!screen.page.headerBar.plain)
        compare(findChild(screen, "headerTitle").text, " 平安")
        compare(titles(screen), ["ab第1集", "ab第2集", "ab第3集"])
        order.clicked()
        verify(!screen.page.orderReversed)
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        compare(titles(screen), ["ab第3集", "ab第2集", "ab第1集"])
        compare(testHelper.requestCount("/cdn/json/all_ab_songs.json"), before + 2)

        testHelper.clearLaunched()
        findChild(screen, "chatButton").clicked()
        tryVerify(() => testHelper.launched().length === 1)
        compare(testHelper.launched()[0], "https://chat.example/ab")
    }

    // Artist 49 plays the shipped list and has no order button.
    function test_artist49() {
        const screen = openArtist(artistJson(49, "每日灵粮", "dp")).currentItem
        tryCompare(screen.songs, "status", CatalogList.Loaded, 10000)
        verify(screen.songs.count > 0)
        verify(!findChild(screen, "orderButton").visible)
        verify(findChild(screen, "artistShareButton").visible)
    }

    // A date artist: its eight digits as the title, a shipped picture chosen once,
    // order and share but no chat and no past albums.
    function test_dateArtist() {
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/ArtistDetailScreen.qml"), { artist: Records.todayArtist() },
                   StackView.Immediate)
        const screen = stack.currentItem
        const name = Records.artistFields(Records.todayArtist()).name
        verify(/^\d{8}$/.test(name), name)
        compare(findChild(screen, "headerTitle").text, " " + name)
        const source = screen.page.headerBar.source.toString()
        verify(/\/r[0-8]\.jpeg$/.test(source), source)
        verify(findChild(screen, "orderButton").visible)
        verify(findChild(screen, "artistShareButton").visible)
        verify(!findChild(screen, "chatButton").visible)
        verify(!findChild(screen, "pastChip").visible)
        // Resizing and scrolling redraw the header; the picture stays.
        for (let i = 0; i < 12; ++i) {
            stack.width = 500 + i * 37
            screen.page.listView.contentY = screen.page.listView.originY + i * 5
            compare(screen.page.headerBar.source.toString(), source)
        }
    }

    // A row plays the list from that row, with the artist as the queue's source.
    function test_play() {
        const stack = openArtist(artistJson(8, "喜乐", "cd"))
        const screen = stack.currentItem
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        tryVerify(() => findChild(screen.page.listView, "songItem1") !== null)
        mouseClick(findChild(screen.page.listView, "songItem1"))
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "playPage")
        compare(SongModel.length, 2)
        compare(SongModel.currentIndex, 1)
        compare(Records.artistFields(SongModel.currentArtist).name, "喜乐")
        verify(!SongModel.isLive)
        tryVerify(() => SongModel.isPlaying, 10000)
    }

    // The live channel: one item that plays as a stream, no seeking, "直播" for the time.
    function test_liveStream() {
        testHelper.serveAudio("/live/lumetra.mp3", 30)
        const stack = openArtist(artistJson(1000, "Lumetra", "live"))
        const screen = stack.currentItem
        tryCompare(screen.songs, "status", CatalogList.Loaded, 5000)
        compare(screen.songs.count, 1)
        tryVerify(() => findChild(screen.page.listView, "songItem0") !== null)
        mouseClick(findChild(screen.page.listView, "songItem0"))
        tryCompare(stack, "depth", 2)
        verify(SongModel.isLive)
        const play = stack.currentItem
        tryVerify(() => SongModel.isPlaying, 10000)
        verify(!findChild(play, "seekSlider").enabled)
        compare(findChild(play, "positionLabel").text, "● 直播")
        compare(findChild(play, "durationLabel").text, "LIVE")
    }

    // Past albums: tabs sharing the width, every album with the first group's category.
    function test_past() {
        testHelper.serve("/cdn/albumjson/cd_albums.json", 200, JSON.stringify([
            { id: 1, title: "二〇二三", albumCategory: { id: 997, name: "往期", image: "c/997.png" },
              albums: [{ id: 501, name: "旧专辑一", songCount: 2 }] },
            { id: 2, title: "二〇二二", albums: [{ id: 502, name: "旧专辑二", songCount: 2 },
                                                  { id: 503, name: "旧专辑三", songCount: 2 }] },
        ]))
        testHelper.serve("/cdn/albumjson/none_albums.json", 200, "[]")
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/ArtistPastScreen.qml"),
                   { artist: Navigator.resolve("/artist?artist=" + encodeURIComponent(JSON.stringify(
                       artistJson(8, "喜乐", "cd", { past: true })))).properties.artist }, StackView.Immediate)
        const screen = stack.currentItem
        tryCompare(screen.pasts, "status", CatalogList.Loaded, 5000)
        compare(findChild(screen, "titleText").text, "喜乐")
        const tabs = screen.page.tabBar
        compare(tabs.count, 2)
        compare(findChild(tabs, "pastTab0").width, tabs.width / 2)
        compare(findChild(tabs, "pastTab1").text, "二〇二二")
        tabs.setCurrentIndex(1)
        const list = findChild(screen, "pastList1")
        tryCompare(list, "count", 2)
        testHelper.serveAlbumSongs(503, 1)
        tryVerify(() => findChild(list, "pastAlbum1") !== null)
        // Clicked once the page has swiped into place.
        const swipe = findChild(screen, "pastPages")
        tryVerify(() => !swipe.contentItem.moving && swipe.contentItem.contentX === swipe.width)
        mouseClick(findChild(list, "pastAlbum1"))
        tryCompare(stack, "depth", 2)
        compare(Records.albumFields(stack.currentItem.album).name, "旧专辑三")
        compare(Records.categoryFields(stack.currentItem.category).id, 997)

        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/ArtistPastScreen.qml"),
                   { artist: Navigator.resolve("/artist?artist=" + encodeURIComponent(JSON.stringify(
                       artistJson(9, "空", "none")))).properties.artist }, StackView.Immediate)
        const empty = stack.currentItem
        tryCompare(empty.pasts, "status", CatalogList.Loaded, 5000)
        compare(empty.page.tabBar.count, 0)
        compare(findChild(empty, "titleText").text, "空")
    }

    // The chip opens the past albums of the page's artist.
    function test_chipOpensPast() {
        const stack = openArtist(artistJson(7, "平安", "ab", { past: false }))
        const chip = findChild(stack.currentItem, "pastChip")
        verify(chip.visible)
        mouseClick(chip)
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "artistPastScreen")
    }
}
