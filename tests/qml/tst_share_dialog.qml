import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The share dialog over the share sheet, opened from the album page and a song row.
TestCase {
    id: test
    name: "ShareDialog"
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

    function openScreen(id, name) {
        const json = JSON.stringify({ id: id, name: name, songCount: 2, artistName: "李 & 王" })
        const r = Navigator.resolve("/album?album=" + encodeURIComponent(json))
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(screenComponent, { album: r.properties.album }, StackView.Immediate)
        return stack.currentItem
    }

    function test_albumShareFillsInAndRoundTrips() {
        testHelper.serveAlbumSongs(21, 2)
        // No short code: the long page link is shared.
        testHelper.serveShortLink("")
        const screen = openScreen(21, "平安 #1")
        const button = findChild(screen, "albumShareButton")
        mouseClick(button)
        const dialog = button.dialog
        verify(dialog)
        tryCompare(dialog, "opened", true)
        tryCompare(dialog.sheet, "busy", false, 5000)
        const link = dialog.sheet.link
        verify(link.startsWith("https://" + testHelper.serverBase() + "/web/#/album?album="), link)
        compare(dialog.sheet.subject, "平安 #1")
        compare(findChild(dialog.contentItem, "shareText").text, "平安 #1\n\n\n" + link)
        compare(findChild(dialog.contentItem, "shareLink").text, link)
        tryCompare(findChild(dialog.contentItem, "shareQr"), "status", Image.Ready)
        // The shared link opens the same album again.
        const back = Navigator.resolveLink(link)
        compare(back.page, Pages.AlbumDetail)
        const fields = Records.albumFields(back.properties.album)
        compare(fields.name, "平安 #1")
        compare(fields.artistName, "李 & 王")

        mouseClick(findChild(dialog.contentItem, "copyLinkButton"))
        compare(testHelper.clipboardText(), link)
        mouseClick(findChild(dialog.contentItem, "copyAllButton"))
        compare(testHelper.clipboardText(), dialog.sheet.text)
        const before = testHelper.launched().length
        mouseClick(findChild(dialog.contentItem, "mailButton"))
        tryVerify(() => testHelper.launched().length === before + 1)
        verify(testHelper.launched()[before].startsWith("mailto:?subject="))
        testHelper.clearLaunched()
        mouseClick(findChild(dialog.contentItem, "closeShareButton"))
        tryCompare(button, "dialog", null)
    }

    function test_songShareUsesShortLink() {
        testHelper.serveAlbumSongs(22, 2)
        testHelper.serveShortLink("abc123")
        const screen = openScreen(22, "专辑22")
        const view = screen.page.listView
        tryVerify(() => findChild(view, "songRow1") !== null, 5000)
        const button = findChild(findChild(view, "songRow1"), "songShareButton")
        const queueLength = SongModel.length
        mouseClick(button)
        const dialog = button.dialog
        tryCompare(dialog.sheet, "busy", false, 5000)
        const link = "https://" + testHelper.serverBase() + "/t/abc123"
        compare(dialog.sheet.link, link)
        // No title: the album title is the subject and both lines.
        compare(dialog.sheet.subject, "专辑第2集")
        compare(dialog.sheet.text, "专辑第2集\n专辑第2集\n\n" + link)
        // The share button does not start playback.
        compare(SongModel.length, queueLength)
        dialog.close()
        tryCompare(button, "dialog", null)
    }

    function test_closingWhileBusy() {
        testHelper.serveAlbumSongs(23, 1)
        testHelper.serveShortLink("late", 1500)
        const screen = openScreen(23, "专辑23")
        const button = findChild(screen, "albumShareButton")
        mouseClick(button)
        const dialog = button.dialog
        verify(dialog.sheet.busy)
        verify(findChild(dialog.contentItem, "shareBusy").visible)
        verify(!findChild(dialog.contentItem, "copyLinkButton").enabled)
        // "关闭" works while the link is awaited.
        mouseClick(findChild(dialog.contentItem, "closeShareButton"))
        tryCompare(button, "dialog", null)
        // The short link arrives after the dialog is gone: nothing to fill, no crash.
        wait(2000)
        mouseClick(button)
        verify(button.dialog)
        button.dialog.close()
        tryCompare(button, "dialog", null)
    }
}
