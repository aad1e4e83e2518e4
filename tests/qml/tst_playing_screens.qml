import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Orvel

TestCase {
    id: tc
    name: "PlayPage"
    when: windowShown
    width: 1280
    height: 800

    Component { id: stackComponent; PageStack { width: 420; height: 760 } }
    Component {
        id: shotStack
        PageStack {
            // As in the application window.
            Material.theme: Material.Dark
            Material.accent: Material.Teal
            Rectangle { anchors.fill: parent; color: "black"; z: -1 }
        }
    }
    Component { id: playPageComponent; PlayPage {} }
    Component { id: listPageComponent; PlayingNowListPage {} }
    Component { id: recordComponent; RotateRecordSimple { width: 60; height: 60 } }
    Component { id: smallRecordComponent; AppBarRecord {} }
    SignalSpy { id: toasts; target: MyApp; signalName: "toastRequested" }

    function openPlayPage(playOnOpen) {
        const stack = createTemporaryObject(stackComponent, tc.parent)
        stack.push(playPageComponent, { playOnOpen: playOnOpen })
        return stack
    }

    function pausePlayback(stack) {
        if (SongModel.isPlaying)
            findChild(stack.get(0), "playPauseButton").clicked()
        tryVerify(() => !SongModel.isPlaying, 5000)
    }

    function init() {
        testHelper.stopPlayback()
        tryVerify(() => !SongModel.isPlaying, 5000)
        toasts.clear()
    }

    function cleanup() {
        testHelper.stopPlayback()
    }

    function test_noSong() {
        testHelper.clearQueue()
        const stack = openPlayPage(true)
        const page = stack.currentItem
        verify(findChild(page, "noSongText").visible)
        compare(findChild(page, "noSongText").text, "当前还没有待播放的音频")
        verify(!findChild(page, "songLines").visible)
        verify(!findChild(page, "playerControls").enabled)
        verify(!findChild(page, "listButton").enabled)
        verify(!findChild(page, "largeRecord").visible)
        verify(!findChild(page, "albumShareButton").visible)
        verify(!findChild(page, "artistShareButton").visible)
        wait(200)
        verify(!SongModel.isPlaying)

        // No queue: the small record takes no space, and a tap on a record says so.
        const small = createTemporaryObject(smallRecordComponent, tc.parent)
        verify(!small.visible)
        compare(small.implicitWidth, 0)
        const record = createTemporaryObject(recordComponent, tc.parent)
        mouseClick(record)
        compare(toasts.count, 1)
        compare(toasts.signalArguments[0][0], "当前还没有待播放的音频")
        compare(stack.depth, 1)
    }

    function test_recordTapOpensPlayPageWithoutPlaying() {
        testHelper.loadQueue(0)
        const stack = createTemporaryObject(stackComponent, tc.parent)
        const record = createTemporaryObject(recordComponent, tc.parent)
        mouseClick(record)
        compare(toasts.count, 0)
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, "playPage")
        compare(stack.currentItem.playOnOpen, false)
    }

    function test_recordTurnsWhilePlayingAndStopsWherePaused() {
        testHelper.loadSongs([{ id: 1, title: "一" }, { id: 2, title: "二" }], 0)
        const record = createTemporaryObject(recordComponent, tc.parent)
        verify(record.paused)
        const still = record.angle
        wait(300)
        compare(record.angle, still)

        const stack = openPlayPage(true)
        tryVerify(() => SongModel.isPlaying, 5000)
        verify(!record.paused)
        tryVerify(() => record.angle > still + 5, 3000)
        // About 34 degrees a second (one turn in about 10.5 s): a further 34
        // degrees take about a second, never much less (a busy machine only
        // makes it longer).
        const a = record.angle
        const from = Date.now()
        tryVerify(() => record.angle >= a + 34, 10000)
        const took = Date.now() - from
        verify(took >= 700, "34 degrees in " + took + " ms")

        pausePlayback(stack)
        verify(record.paused)
        wait(50)
        const held = record.angle
        wait(400)
        compare(record.angle, held)
        verify(held > 0)

        findChild(stack.get(0), "playPauseButton").clicked()
        tryVerify(() => SongModel.isPlaying, 5000)
        // Resumed from where it stood, not from 0.
        tryVerify(() => record.angle > held + 3, 3000)
        pausePlayback(stack)
    }

    function test_pageShows_data() {
        return [
            { tag: "album with category", context: "album",
              songs: [{ id: 1, title: "第一集", albumtitle: "福音", artistName: "", albumName: "福音系列" }],
              picture: "cat/4000.png", title: "第一集", source: "福音系列", albumShare: true, artistShare: false,
              html: false, text: false },
            { tag: "artist with avatar", context: "artist",
              songs: [{ id: 2, title: "晨祷", artistName: "约翰", time: "250101", avatar_sq: "https://pics.test/a.png" }],
              picture: "https://pics.test/a.png", title: "晨祷", source: "约翰-250101", albumShare: false, artistShare: true,
              html: false, text: false },
            { tag: "artist without avatar, no title", context: "artist",
              songs: [{ id: 3, albumtitle: "专辑名", artistName: "约翰", time: "250102", html: "x.html", textContent: "<p>t</p>" }],
              picture: "yh.png", title: "专辑名", source: "约翰-250102", albumShare: false, artistShare: true,
              html: true, text: true },
        ]
    }

    function test_pageShows(data) {
        testHelper.loadSongs(data.songs, 0)
        if (data.context === "album")
            testHelper.setAlbumContext("福音专辑", "cat/4000.png")
        else
            testHelper.setArtistContext("约翰", "yh")
        const stack = openPlayPage(false)
        const page = stack.currentItem
        const expected = data.picture.startsWith("https://") ? data.picture : testHelper.imageAddress(data.picture)
        compare(findChild(page, "recordPicture").source.toString(), expected)
        compare(page.now.titleLine, data.title)
        compare(page.now.sourceLine, data.source)
        const lines = findChild(page, "songLines")
        verify(lines.text.indexOf(data.title) >= 0 && lines.text.indexOf(data.source) >= 0)
        compare(findChild(page, "albumShareButton").visible, data.albumShare)
        compare(findChild(page, "artistShareButton").visible, data.artistShare)
        compare(findChild(page, "htmlButton").visible, data.html)
        compare(findChild(page, "textButton").visible, data.text)
        compare(findChild(page, "largeRecord").transitionTag, data.context === "album" ? "福音专辑" : "约翰")
        verify(findChild(page, "largeRecord").visible)
        if (data.text) {
            findChild(page, "textButton").clicked()
            compare(stack.depth, 2)
            compare(stack.currentItem.objectName, "songHtmlTextPage")
        }
    }

    function test_markFollowsCurrentIndexWithDuplicates() {
        testHelper.loadSongs([{ id: 7, title: "同一首" }, { id: 8, title: "另一首" }, { id: 7, title: "同一首" }], 0)
        const stack = createTemporaryObject(stackComponent, tc.parent)
        stack.push(listPageComponent)
        const list = stack.currentItem.list
        tryCompare(list, "count", 3)
        waitForRendering(list)
        const lead = (row) => findChild(list.itemAtIndex(row), "leadingCell").text
        compare(lead(0), "music_note")
        compare(lead(1), "2")
        compare(lead(2), "3")
        SongModel.currentIndex = 2
        tryCompare(findChild(list.itemAtIndex(2), "leadingCell"), "text", "music_note")
        compare(lead(0), "1")
        compare(lead(1), "2")
    }

    function test_opensScrolledToCurrentRow() {
        testHelper.loadLongQueue(200, 30)
        const stack = createTemporaryObject(stackComponent, tc.parent)
        stack.push(listPageComponent)
        const list = stack.currentItem.list
        tryVerify(() => list.indexAt(10, list.contentY + 1) === 30, 2000)
        compare(findChild(list.itemAtIndex(30), "leadingCell").text, "music_note")
        // It does not follow the queue later.
        SongModel.currentIndex = 150
        wait(100)
        compare(list.indexAt(10, list.contentY + 1), 30)
    }

    function test_pickingRowPlaysIt_data() {
        return [
            { tag: "album queue stays in the list", artist: false, depthAfter: 2 },
            { tag: "artist queue returns to the play page", artist: true, depthAfter: 1 },
        ]
    }

    function test_pickingRowPlaysIt(data) {
        testHelper.loadSongs([{ id: 1, title: "一" }, { id: 2, title: "二" }, { id: 3, title: "三" }], 0)
        if (data.artist)
            testHelper.setArtistContext("约翰", "yh")
        else
            testHelper.setAlbumContext("福音专辑", "cat/4000.png")
        const stack = openPlayPage(false)
        findChild(stack.currentItem, "listButton").clicked()
        compare(stack.depth, 2)
        tryVerify(() => !stack.busy, 2000)
        const list = stack.currentItem.list
        tryCompare(list, "count", 3)
        waitForRendering(list)
        // A presenter's queue shows presenter rows with their buttons; an album queue plain rows.
        const download = findChild(list.itemAtIndex(0), "downloadButton")
        compare(download !== null && download.visible, data.artist)
        mouseClick(list.itemAtIndex(2))
        compare(SongModel.currentIndex, 2)
        verify(SongModel.playNow)
        tryVerify(() => SongModel.isPlaying && SongModel.url.endsWith("/3.mp3"), 5000,
                  "playing " + SongModel.isPlaying + " " + SongModel.url)
        tryVerify(() => !SongModel.playNow, 1000)
        tryCompare(stack, "depth", data.depthAfter)
        pausePlayback(stack)
    }

    function test_playRoute_data() {
        const song = JSON.stringify({ id: 42, title: "链接里的歌", path: "https://audio.test/42.mp3" })
        const spaced = JSON.stringify({ id: 43, title: "晨 祷 A+B", path: "https://audio.test/43.mp3" })
        return [
            { tag: "song replaces a queue at index 2", queue: 3, index: 2, name: "/play?song=" + encodeURIComponent(song),
              opens: true, length: 1, currentIndex: 0, title: "链接里的歌" },
            { tag: "a plus in the query is a space", queue: 3, index: 1,
              name: "/play?song=" + encodeURIComponent(spaced).replace(/%20/g, "+"),
              opens: true, length: 1, currentIndex: 0, title: "晨 祷 A+B" },
            { tag: "no song keeps the queue", queue: 3, index: 1, name: "/play",
              opens: true, length: 3, currentIndex: 1, title: "第2集" },
            { tag: "no song and no queue", queue: 0, index: 0, name: "/play",
              opens: true, length: 0, currentIndex: 0, title: "" },
            { tag: "malformed JSON changes nothing", queue: 3, index: 2, name: "/play?song=%7Bnot",
              opens: false, length: 3, currentIndex: 2, title: "第3集" },
            { tag: "song without its id changes nothing", queue: 3, index: 2,
              name: "/play?song=" + encodeURIComponent(JSON.stringify({ title: "x", path: "https://a.test/x.mp3" })),
              opens: false, length: 3, currentIndex: 2, title: "第3集" },
            { tag: "first of repeated songs", queue: 3, index: 0,
              name: "/play?song=" + encodeURIComponent(song) + "&song=%7B",
              opens: true, length: 1, currentIndex: 0, title: "链接里的歌" },
        ]
    }

    function test_playRoute(data) {
        if (data.queue)
            testHelper.loadQueue(data.index)
        else
            testHelper.clearQueue()
        const resolved = Navigator.resolve(data.name)
        compare(resolved.opens, data.opens)
        compare(resolved.error !== "", !data.opens)
        compare(SongModel.length, data.length)
        compare(SongModel.currentIndex, data.currentIndex)
        compare(SongModel.currentSong.title === undefined ? "" : SongModel.currentSong.title, data.title)
        if (!data.opens)
            return
        compare(resolved.page, Pages.Play)
        compare(resolved.properties.playOnOpen, true)
        const stack = createTemporaryObject(stackComponent, tc.parent)
        Navigator.show(resolved.page, resolved.properties)
        const page = stack.currentItem
        verify(page !== null)
        compare(findChild(page, "noSongText").visible, data.length === 0)
    }

    function test_windowOpensPagesByName() {
        testHelper.loadQueue(1)
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        const window = component.createObject(null)
        const stack = window.pageStack
        compare(stack.depth, 1)
        // A malformed song: a toast, no page, the queue as it was.
        Navigator.open("/play?song=%7B")
        compare(stack.depth, 1)
        compare(toasts.count, 1)
        compare(toasts.signalArguments[0][0], "无法打开这个链接")
        compare(SongModel.length, 3)
        compare(SongModel.currentIndex, 1)
        // An unknown name still opens the empty page.
        Navigator.open("/nowhere")
        compare(stack.depth, 2)
        // The small record's request opens the play page without playing on open.
        Navigator.open("/play", { playOnOpen: false })
        compare(stack.depth, 3)
        compare(stack.currentItem.objectName, "playPage")
        compare(stack.currentItem.playOnOpen, false)
        window.destroy()
    }

    // Screenshots at a wide and a narrow window (run under Xvfb with ORVEL_SCREENSHOT_DIR set).
    function test_zz_screenshots() {
        const dir = testHelper.screenshotDir()
        if (dir === "")
            skip("ORVEL_SCREENSHOT_DIR is not set")
        const songs = []
        for (let i = 0; i < 40; ++i)
            songs.push({ id: 100 + i, title: "第" + (i + 1) + "集 晨间灵修：恩典与平安", albumtitle: "晨间灵修",
                         albumName: "晨间灵修", artistName: "", time: "2501" + (10 + i) })
        const artistSongs = []
        for (let j = 0; j < 40; ++j)
            artistSongs.push({ id: 300 + j, title: "与神同行 " + (j + 1), artistName: "约翰", time: "2501" + (10 + j),
                               textContent: "<p>经文</p>", html: "a.html" })
        const sizes = [[1280, 800], [420, 760]]
        for (const size of sizes) {
            const suffix = size[0] + "x" + size[1]
            testHelper.loadSongs(songs, 12)
            testHelper.setAlbumContext("晨间灵修", "cat/4000.png")
            let stack = createTemporaryObject(shotStack, tc.parent, { width: size[0], height: size[1] })
            stack.push(playPageComponent, { playOnOpen: false })
            wait(600)
            grabImage(stack).save(dir + "/play-page-album-" + suffix + ".png")
            findChild(stack.currentItem, "listButton").clicked()
            wait(600)
            grabImage(stack).save(dir + "/now-playing-list-" + suffix + ".png")
            stack.destroy()

            testHelper.loadSongs(artistSongs, 3)
            testHelper.setArtistContext("约翰", "yh")
            stack = createTemporaryObject(shotStack, tc.parent, { width: size[0], height: size[1] })
            stack.push(playPageComponent, { playOnOpen: false })
            wait(600)
            grabImage(stack).save(dir + "/play-page-artist-" + suffix + ".png")
            stack.destroy()
        }
    }
}
