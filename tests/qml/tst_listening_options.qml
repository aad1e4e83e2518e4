import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The play page's speed and sleep-timer menus, on the real player (own process).
TestCase {
    id: tc
    name: "ListeningOptions"
    when: windowShown
    width: 420
    height: 760

    Component { id: stackComponent; PageStack { width: 420; height: 760 } }
    Component { id: playPageComponent; PlayPage {} }

    function menuItem(menu, text) {
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text === text)
                return menu.itemAt(i)
        return null
    }

    function test_speedAndSleepFromThePage() {
        testHelper.loadSongs([{ title: "一" }, { title: "二" }], 0)
        const stack = createTemporaryObject(stackComponent, tc)
        const page = stack.push(playPageComponent, { playOnOpen: true })
        tryVerify(() => SongModel.isPlaying, 5000)

        // Speed: the menu offers the five speeds; a choice is kept.
        const speedButton = findChild(page, "speedButton")
        compare(speedButton.text, "1×")
        speedButton.clicked()
        const speedMenu = findChild(page, "speedMenu")
        tryVerify(() => speedMenu.opened)
        compare(speedMenu.count, 5)
        menuItem(speedMenu, "1.5×").triggered()
        compare(MyApp.listening.speed, 1.5)
        compare(speedButton.text, "1.5×")

        // Sleep timer: fifteen minutes shows the time left; cancelled, the label comes back.
        const sleepButton = findChild(page, "sleepButton")
        const sleepLabel = findChild(page, "sleepLabel")
        compare(sleepLabel.text, "定时关闭")
        sleepButton.clicked()
        const sleepMenu = findChild(page, "sleepMenu")
        tryVerify(() => sleepMenu.opened)
        const chosenAt = Date.now()
        menuItem(sleepMenu, "15 分钟").triggered()
        verify(MyApp.listening.sleepActive)
        // m:ss of what is left: at most fifteen minutes, less only by the time since.
        const parts = sleepLabel.text.split(":")
        const left = parseInt(parts[0]) * 60 + parseInt(parts[1])
        verify(parts.length === 2 && left <= 900 && left >= 899 - Math.ceil((Date.now() - chosenAt) / 1000),
               sleepLabel.text)
        menuItem(sleepMenu, "取消定时").triggered()
        compare(sleepLabel.text, "定时关闭")
        menuItem(sleepMenu, "本集结束").triggered()
        compare(sleepLabel.text, "本集结束后暂停")
        MyApp.listening.cancelSleep()

        // A timer that runs out pauses playback.
        MyApp.listening.sleepAfterMs(300)
        tryVerify(() => !SongModel.isPlaying, 5000)
        compare(sleepLabel.text, "定时关闭")
        MyApp.listening.speed = 1
    }
}
