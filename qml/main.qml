import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Orvel

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: MyApp.title
    property alias pageStack: stack
    // Made when first opened (null until then), like the shortcuts dialog: neither
    // is built before the first frame.
    readonly property alias downloadsPanel: downloadsLoader.item
    // The command-line link waits for the home page, then opens over it once.
    readonly property string launchLink: MyApp.launchLink
    property bool launchLinkPending: launchLink.length > 0
    // Links handed over by later starts while the first home page is not up yet.
    property var heldLinks: []
    property bool homeShown: false
    color: Theme.window

    Material.theme: Material.Dark
    Material.accent: Material.Teal
    // One calm dark surface under every page.
    Material.background: Theme.page

    // A later start's link: opened over the current page (after the first
    // home page), and the window comes to the front.
    function receiveLink(link) {
        if (window.visibility === Window.Minimized || !window.visible)
            window.showNormal()
        window.raise()
        window.requestActivate()
        if (!link)
            return
        if (window.homeShown)
            Navigator.openLink(link)
        else
            window.heldLinks = window.heldLinks.concat([link])
    }

    Component.onCompleted: {
        MyApp.watchFirstFrame(window)
        const g = MyApp.windowGeometry()
        if (g["width"] !== undefined) {
            width = Math.max(minimumWidth, g["width"])
            height = Math.max(minimumHeight, g["height"])
            x = g["x"]
            y = g["y"]
        }
    }
    onClosing: (close) => {
        MyApp.saveWindowGeometry(x, y, width, height)
        closeGuard.handleClose(close)
    }
    // While audio plays, closing hides into the tray or asks first.
    CloseGuard {
        id: closeGuard
        guarded: window
        onQuitRequested: MyApp.quit()
    }

    // Every page, the first one included, opens through the navigator.
    PageStack {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        firstPage: "/"
        onCurrentItemChanged: {
            if (!window.homeShown && currentItem && currentItem.objectName === "homePage") {
                window.homeShown = true
                // After the splash's replace has settled.
                launchTimer.start()
            }
        }
    }

    Timer {
        id: launchTimer
        interval: 0
        onTriggered: {
            if (window.launchLinkPending) {
                window.launchLinkPending = false
                Navigator.openLink(window.launchLink)
            }
            const held = window.heldLinks
            window.heldLinks = []
            for (const link of held)
                Navigator.openLink(link)
        }
    }

    Shortcut {
        sequences: ["Alt+Left", "Esc"]
        onActivated: Navigator.back()
    }

    // Player keys. Text fields keep their own keys (they take the shortcut
    // override); a control reached with Tab keeps Space, which presses it.
    // Any control type may hold the focus, so it is looked at untyped.
    readonly property var focusedItem: activeFocusItem
    readonly property bool controlHasKeyboardFocus: !!focusedItem && focusedItem.visualFocus === true
    Shortcut {
        objectName: "playPauseShortcut"
        sequence: "Space"
        enabled: !window.controlHasKeyboardFocus && SongModel.hasCurrentSong
        onActivated: SongModel.togglePlayPause()
    }
    Shortcut {
        sequence: "Ctrl+Left"
        enabled: SongModel.length > 0
        onActivated: SongModel.previous()
    }
    Shortcut {
        sequence: "Ctrl+Right"
        enabled: SongModel.length > 0
        onActivated: SongModel.next()
    }
    Shortcut {
        sequence: "Left"
        enabled: !SongModel.isLive && SongModel.url.length > 0
        onActivated: SongModel.seekBy(-10000)
    }
    Shortcut {
        sequence: "Right"
        enabled: !SongModel.isLive && SongModel.url.length > 0
        onActivated: SongModel.seekBy(10000)
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: window.homeShown && SongModel.length > 0
        onActivated: {
            if (!(stack.currentItem && stack.currentItem.objectName === "playingNowListPage"))
                Navigator.show(Pages.NowPlayingList)
        }
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: window.homeShown
        onActivated: {
            if (!(stack.currentItem && stack.currentItem.objectName === "searchPage"))
                window.find()
        }
    }
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: closeGuard.quit()
    }
    Shortcut {
        sequence: "F1"
        onActivated: window.openShortcuts()
    }
    Shortcut {
        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        enabled: window.homeShown
        onActivated: {
            if (!(stack.currentItem && stack.currentItem.objectName === "settingsPage"))
                Navigator.open("/settings")
        }
    }
    // Text size anywhere in the window, text fields included. A chapter's
    // verses keep Ctrl+= and Ctrl+- for the reader's own size (two shortcuts
    // on one key would both be dead).
    readonly property bool readingVerses: !!stack.currentItem && stack.currentItem.objectName === "bibleVerseScreen"
    Shortcut {
        objectName: "largerTextShortcut"
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: !window.readingVerses
        onActivated: AppSettings.largerText()
    }
    Shortcut {
        objectName: "smallerTextShortcut"
        sequence: "Ctrl+-"
        enabled: !window.readingVerses
        onActivated: AppSettings.smallerText()
    }
    Shortcut {
        sequence: "Ctrl+0"
        onActivated: AppSettings.resetTextScale()
    }
    // Both load by address when first opened: named inline, their types (and
    // the layout and style modules they import) would load before the first frame.
    Loader {
        id: shortcutsLoader
        active: false
        source: "widgets/common/ShortcutsDialog.qml"
    }
    // Ctrl+F: the home page on top may take it for a tab with its own search
    // (the Bible's); otherwise the search page opens.
    function find() {
        const top = stack.currentItem
        const tabFind = top && top.objectName === "homePage" ? top["find"] : undefined // qmllint disable
        if (typeof tabFind === "function")
            tabFind()
        else
            Navigator.show(Pages.Search)
    }
    function openShortcuts() {
        shortcutsLoader.active = true
        const dialog = shortcutsLoader.item as ShortcutsDialog
        dialog.open()
    }
    function openDownloads() {
        downloadsLoader.active = true
        const panel = downloadsLoader.item as DownloadsPanel
        panel.open()
    }
    // The mouse's Back button anywhere in the window; other buttons pass through.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: Navigator.back()
    }

    Loader {
        id: downloadsLoader
        active: false
        source: "widgets/downloads/DownloadsPanel.qml"
    }

    ToastLayer {
        id: toasts
        anchors.fill: parent
        z: 1000
        onActionTriggered: window.openDownloads()
    }

    Connections {
        target: MyApp
        function onToastRequested(text, durationMs, textColor, backgroundColor, fontSize) {
            toasts.show(text, durationMs, textColor, backgroundColor, fontSize)
        }
        function onLinkReceived(link) {
            window.receiveLink(link)
        }
        function onDownloadsPanelRequested() {
            window.openDownloads()
        }
        function onRaiseRequested() {
            window.receiveLink("")
        }
        // A download's toasts lead to the panel.
        function onDownloadToastShown() {
            toasts.actionText = "查看下载"
        }
    }
}
