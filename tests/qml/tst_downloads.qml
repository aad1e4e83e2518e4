import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// Downloads from the album rows into ORVEL_DOWNLOAD_DIR, seen in the panel.
TestCase {
    id: test
    name: "Downloads"
    when: windowShown
    // Shown, so the pages lay out and take clicks.
    visible: true
    width: 800
    height: 600

    Component {
        id: stackComponent
        PageStack { anchors.fill: parent }
    }
    Component {
        id: screenComponent
        AlbumDetailScreen {}
    }
    Component {
        id: panelComponent
        DownloadsPanel {}
    }

    function openScreen(id) {
        const json = JSON.stringify({ id: id, name: "专辑" + id, songCount: 1 })
        const r = Navigator.resolve("/album?album=" + encodeURIComponent(json))
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(screenComponent, { album: r.properties.album }, StackView.Immediate)
        return stack.currentItem
    }

    function firstRow(screen) {
        const view = screen.page.listView
        tryVerify(() => findChild(view, "songRow0") !== null, 5000)
        return findChild(view, "songRow0")
    }

    function test_downloadCompletes() {
        testHelper.serveAlbumSongs(31, 1)
        const screen = openScreen(31)
        const downloads = MyApp.downloads
        const row = downloads.count
        const toasts = []
        const onToast = (text) => toasts.push(text)
        MyApp.toastRequested.connect(onToast)
        const marks = testHelper.songMarkPosts()
        mouseClick(findChild(firstRow(screen), "downloadButton"))
        compare(downloads.count, row + 1)
        compare(toasts[0], "音频下载中，请耐心等待音频下载完成...")
        const panel = createTemporaryObject(panelComponent, test)
        panel.open()
        const list = findChild(panel.contentItem, "downloadsList")
        tryVerify(() => findChild(list, "download" + row) !== null)
        const item = findChild(list, "download" + row)
        tryCompare(item, "downloadState", "done", 5000)
        const path = testHelper.downloadDir() + "/专辑第1集.mp3"
        compare(item.path, path)
        verify(testHelper.fileSize(path) > 0)
        verify(findChild(item, "downloadState").visible)
        verify(!findChild(item, "cancelDownloadButton").visible)
        tryCompare(toasts, "length", 2)
        compare(toasts[1], "音频成功下载到目录：" + path)
        tryVerify(() => testHelper.songMarkPosts() === marks + 1, 5000)
        MyApp.toastRequested.disconnect(onToast)
        // Only the finished file is left: no hidden staging file.
        verify(testHelper.downloadedFiles().every(f => !f.startsWith(".")), testHelper.downloadedFiles())
    }

    function test_cancelLeavesNothing() {
        const address = testHelper.stalledAudioAddress()
        testHelper.serveAlbumBody(32, 200, JSON.stringify([
            { id: 3201, albumId: 32, title: "停住的一集", albumtitle: "停住的一集", path: address }]))
        const screen = openScreen(32)
        const downloads = MyApp.downloads
        const row = downloads.count
        const filesBefore = testHelper.downloadedFiles()
        mouseClick(findChild(firstRow(screen), "downloadButton"))
        compare(downloads.runningCount > 0, true)
        // The title bar offers the panel while a download runs.
        const titleButton = findChild(screen, "downloadsButton")
        verify(titleButton.visible)
        const panel = createTemporaryObject(panelComponent, test)
        panel.open()
        tryCompare(panel, "opened", true)
        const list = findChild(panel.contentItem, "downloadsList")
        tryVerify(() => findChild(list, "download" + row) !== null)
        const item = findChild(list, "download" + row)
        compare(item.downloadState, "running")
        verify(findChild(item, "downloadProgress").visible)
        const cancel = findChild(item, "cancelDownloadButton")
        verify(cancel.visible)
        mouseClick(cancel)
        tryCompare(item, "downloadState", "cancelled", 5000)
        compare(findChild(item, "downloadState").text, "已取消")
        tryVerify(() => !titleButton.visible)
        compare(testHelper.downloadedFiles(), filesBefore)
    }
}
