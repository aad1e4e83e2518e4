import QtQuick
import QtTest
import Orvel

// Runs in its own process (as every file): it needs a player that has not
// played yet, whose duration is not known.
TestCase {
    name: "Player"
    when: windowShown
    width: 400
    height: 300

    Component { id: playerComponent; Player { width: 400 } }
    Component { id: textPage; SongHtmlTextPage { width: 400; height: 300 } }

    function test_drawsTimesAndReactsToButtons() {
        testHelper.loadQueue(0)
        const player = createTemporaryObject(playerComponent, this, { playOnOpen: false })
        const position = findChild(player, "positionLabel")
        const duration = findChild(player, "durationLabel")
        const playPause = findChild(player, "playPauseButton")
        // Nothing plays yet and no duration is known.
        compare(duration.text, "--:--")
        verify(!SongModel.isPlaying)
        verify(!playPause.showsPause)
        verify(!findChild(player, "seekSlider").enabled)
        waitForRendering(player)

        findChild(player, "nextButton").clicked()
        tryVerify(() => SongModel.isPlaying, 5000)
        compare(SongModel.currentIndex, 1)
        tryCompare(duration, "text", "0:05", 5000)
        verify(playPause.showsPause)
        tryVerify(() => position.text !== "--:--" && position.text !== "0:00", 5000)

        playPause.clicked()
        tryVerify(() => !SongModel.isPlaying, 3000)
        verify(!playPause.showsPause)

        findChild(player, "previousButton").clicked()
        tryVerify(() => SongModel.isPlaying, 5000)
        compare(SongModel.currentIndex, 0)
        tryCompare(duration, "text", "0:04", 5000)
    }

    function test_textPageShowsRichTextAndLaunchesLinks() {
        const page = createTemporaryObject(textPage, this, {
            song: { title: "晨间灵修", textContent: "<p>第一段</p><p><a href=\"https://example.org/x\">链接</a></p>" }
        })
        compare(findChild(page, "titleText").text, "晨间灵修")
        const body = findChild(page, "songTextBody")
        verify(body.text.indexOf("第一段") >= 0)
        body.linkActivated("https://example.org/x")
        body.linkActivated("file:///etc/passwd")
        compare(testHelper.launched(), ["https://example.org/x"])
        // A song without a title still opens.
        const untitled = createTemporaryObject(textPage, this, { song: { textContent: "<p>x</p>" } })
        compare(findChild(untitled, "titleText").text, "")
    }
}
