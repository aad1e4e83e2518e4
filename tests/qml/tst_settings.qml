import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// "设置": each choice driven by keys and found by its accessible name, and the
// window's text-size keys growing a row's text.
TestCase {
    id: test
    name: "Settings"
    when: windowShown
    visible: true
    width: 420
    height: 760

    Component {
        id: pageComponent
        SettingsPage { anchors.fill: parent }
    }

    // The first item under `root` whose accessible name is `name` (popups by their contents).
    function named(root, name) {
        if (!root)
            return null
        if (root.Accessible && root.Accessible.name === name && root.visible !== false)
            return root
        const kids = [].concat(Array.from(root.children || []),
                               root.contentItem && root.contentItem !== root ? [root.contentItem] : [])
        for (const kid of kids) {
            const found = named(kid, name)
            if (found)
                return found
        }
        return null
    }

    // Tabs until the control named `name` holds the keyboard focus.
    function tabTo(name) {
        for (let i = 0; i < 40; ++i) {
            const item = test.Window.activeFocusItem
            if (item && item.Accessible.name === name)
                return item
            keyClick(Qt.Key_Tab)
        }
        fail("no control named " + name + " in the Tab chain")
    }

    function init() {
        AppSettings.script = AppSettings.FollowSystem
        AppSettings.resetTextScale()
        verify(testHelper.openLibrary())
    }

    function test_choicesByKeys() {
        const page = createTemporaryObject(pageComponent, test)
        page.forceActiveFocus()

        tabTo("繁體")
        keyClick(Qt.Key_Space)
        compare(AppSettings.script, AppSettings.Traditional)
        verify(named(page, "繁體").checked)
        verify(!named(page, "跟随系统").checked)
        tabTo("简体")
        keyClick(Qt.Key_Space)
        compare(AppSettings.script, AppSettings.Simplified)

        // The slider goes by 5 %, and the theme (every text) follows at once.
        const slider = tabTo("文字大小 100%")
        keyClick(Qt.Key_Right)
        compare(AppSettings.textScale, 1.05)
        compare(Theme.textScale, 1.05)
        compare(slider.Accessible.name, "文字大小 105%")
        compare(findChild(page, "textScaleValue").text, "105%")
        for (let i = 0; i < 40; ++i)
            keyClick(Qt.Key_Right)
        compare(AppSettings.textScale, 2.0)
        for (let i = 0; i < 40; ++i)
            keyClick(Qt.Key_Left)
        compare(AppSettings.textScale, 0.85)
        tabTo("文字大小还原为 100%")
        keyClick(Qt.Key_Space)
        compare(AppSettings.textScale, 1.0)

        const switches = [
            ["音量均衡", () => AppSettings.loudnessLeveling],
            ["切换节目时通知", () => AppSettings.notifyEpisodeChange],
            ["关注的节目有更新时通知", () => AppSettings.notifyFollowedPrograms],
            ["记录收听历史", () => AppSettings.historyRecording]
        ]
        for (const [label, value] of switches) {
            const control = tabTo(label)
            verify(control.enabled, label)
            const before = value()
            compare(control.checked, before, label)
            keyClick(Qt.Key_Space)
            compare(value(), !before, label)
            keyClick(Qt.Key_Space)
            compare(value(), before, label)
        }
    }

    function test_downloadFolder() {
        const page = createTemporaryObject(pageComponent, test)
        const shown = findChild(page, "downloadFolderText")
        compare(shown.text, MyApp.downloads.folder)
        verify(named(page, "更改下载文件夹") !== null)

        // A folder that is not there, or cannot be written, is refused and changes nothing.
        const before = MyApp.downloads.folder
        page.chooseFolder("/proc/orvel-not-a-folder")
        const error = findChild(page, "folderErrorText")
        verify(error.visible)
        compare(error.text, "无法写入这个文件夹")
        compare(named(page, "无法写入这个文件夹"), error)
        compare(MyApp.downloads.folder, before)

        // A writable one (as the folder dialog hands it over) is taken and shown.
        const chosen = testHelper.downloadDir()
        page.chooseFolder("file://" + chosen)
        verify(!error.visible)
        compare(MyApp.downloads.folder, chosen)
        compare(shown.text, chosen)
    }

    // The window's keys, from the home page: Ctrl+, opens the page, and
    // Ctrl+= / Ctrl+- / Ctrl+0 grow and shrink a row's text anywhere.
    function test_windowKeys() {
        testHelper.keepDownload(901, "放大的一行", "林牧师", 0, "", 0, 1000, Date.now())
        const window = Qt.createComponent("qrc:/Orvel/main.qml").createObject(null)
        window.requestActivate()
        tryVerify(() => window.active, 5000)
        tryVerify(() => window.homeShown, 8000)
        const stack = window.pageStack
        tryCompare(stack, "busy", false)

        keyClick(Qt.Key_Comma, Qt.ControlModifier)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "settingsPage")
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "busy", false)
        // The gear of the home title bar leads there too.
        compare(stack.currentItem.objectName, "homePage")
        mouseClick(named(stack.currentItem.header, "设置"))
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "settingsPage")
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "busy", false)

        Navigator.open("/downloaded")
        tryCompare(stack, "busy", false)
        const list = findChild(stack.currentItem, "downloadedList")
        tryVerify(() => named(list, "放大的一行") !== null, 3000)
        const title = findChild(named(list, "放大的一行"), "downloadedTitle")
        const row = named(list, "放大的一行")
        const width = title.contentWidth
        const height = row.height

        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Equal, Qt.ControlModifier)
        compare(AppSettings.textScale, 1.3)
        tryVerify(() => title.contentWidth > width * 1.2, 2000, "the row's text grows")
        verify(row.height > height)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        compare(AppSettings.textScale, 1.2)
        keyClick(Qt.Key_0, Qt.ControlModifier)
        compare(AppSettings.textScale, 1.0)
        tryVerify(() => Math.abs(title.contentWidth - width) < 1, 2000)
        window.destroy()
    }
}
