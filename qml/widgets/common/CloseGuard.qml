import QtQuick
import QtQuick.Controls
import Orvel

// What the window's close button does. Nothing playing: the window closes and
// the application quits. Audio playing: the window hides into the tray where
// a tray shows the icon (the first time ever, a toast says where it went
// before it goes); with no tray, a dialog asks first. Never hides into a
// tray that is not there.
Item {
    id: guard
    // The window guarded.
    property Window guarded: null
    // The queue's and the tray's state (tests set their own).
    property bool playing: SongModel.isPlaying
    property bool trayAvailable: Tray.available
    // Set once the listener chose to quit: the next close goes through.
    property bool quitting: false
    // How long the first hide's toast shows before the window goes.
    property int firstHideDelay: 1800
    readonly property alias quitDialog: dialogLoader.item
    signal quitRequested()

    // The window's closing handler: refuses the close it does not allow.
    function handleClose(close) {
        if (guard.quitting || MyApp.quitting || !guard.playing)
            return
        close.accepted = false
        if (guard.trayAvailable)
            guard.hideToTray()
        else
            guard.askToQuit()
    }

    function hideToTray() {
        if (Tray.takeFirstHide()) {
            MyApp.showToast(qsTr("仍在播放，窗口将收到托盘中；点托盘图标可再打开"), guard.firstHideDelay + 400)
            hideTimer.start()
        } else {
            guard.guarded.hide()
        }
    }

    function askToQuit() {
        dialogLoader.active = true
        const dialog = dialogLoader.item as QuitDialog
        dialog.open()
    }

    // Ctrl+Q and the dialog's 退出.
    function quit() {
        guard.quitting = true
        guard.quitRequested()
    }

    Timer {
        id: hideTimer
        interval: guard.firstHideDelay
        // Gone meanwhile: the tray went away, or playback stopped.
        onTriggered: {
            if (guard.trayAvailable)
                guard.guarded.hide()
        }
    }

    // The tray went away while the window was hidden in it: show it again.
    Connections {
        target: guard
        function onTrayAvailableChanged() {
            if (!guard.trayAvailable && guard.guarded && !guard.guarded.visible)
                guard.guarded.show()
        }
    }

    // Made when first needed: nothing of it loads before the first frame.
    Loader {
        id: dialogLoader
        active: false
        source: "QuitDialog.qml"
        onLoaded: (dialogLoader.item as QuitDialog).quitChosen.connect(guard.quit)
    }
}
