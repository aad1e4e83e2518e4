import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Orvel

// The window's close button: quits when nothing plays; while audio plays it
// hides into a tray that is there (the first time after a toast) or asks.
TestCase {
    id: test
    name: "Close"
    when: windowShown

    Component {
        id: windowComponent
        Window {
            id: w
            width: 400
            height: 300
            visible: true
            property alias guard: guard
            onClosing: (close) => guard.handleClose(close)
            CloseGuard {
                id: guard
                anchors.fill: parent
                guarded: w
                playing: false
                trayAvailable: false
                firstHideDelay: 200
            }
        }
    }
    SignalSpy { id: toasts; target: MyApp; signalName: "toastRequested" }

    function makeWindow(playing, tray) {
        const w = createTemporaryObject(windowComponent, test)
        w.guard.playing = playing
        w.guard.trayAvailable = tray
        tryVerify(() => w.visible)
        return w
    }

    function test_nothingPlayingCloses() {
        const w = makeWindow(false, true)
        w.close()
        verify(!w.visible)
        compare(w.guard.quitDialog, null)
    }

    function test_withATrayHidesAndTellsTheFirstTime() {
        toasts.clear()
        const w = makeWindow(true, true)
        w.close()
        // The first time: the toast, then the window goes.
        compare(toasts.count, 1)
        verify(toasts.signalArguments[0][0].indexOf("托盘") >= 0)
        verify(w.visible)
        tryVerify(() => !w.visible, 3000)
        // From then on at once and without a word, also in a later window.
        w.show()
        w.close()
        verify(!w.visible)
        const other = makeWindow(true, true)
        other.close()
        verify(!other.visible)
        compare(toasts.count, 1)
        // The tray goes away while hidden: the window comes back.
        other.guard.trayAvailable = false
        verify(other.visible)
    }

    function test_withoutATrayAsks() {
        const w = makeWindow(true, false)
        const quit = createTemporaryObject(spyComponent, test, { target: w.guard, signalName: "quitRequested" })
        w.close()
        verify(w.visible)
        const dialog = w.guard.quitDialog
        verify(dialog)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "正在播放，要退出吗？")
        // 取消 holds the focus: Enter keeps it running.
        const cancel = findChild(dialog, "quitCancelButton")
        tryVerify(() => cancel.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        verify(w.visible)
        compare(quit.count, 0)
        // Asked again; 退出 quits, and the window's own close then goes through.
        w.close()
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog, "quitConfirmButton").Accessible.name, "退出")
        mouseClick(findChild(dialog, "quitConfirmButton"))
        compare(quit.count, 1)
        w.close()
        verify(!w.visible)
    }

    Component { id: spyComponent; SignalSpy {} }
}
