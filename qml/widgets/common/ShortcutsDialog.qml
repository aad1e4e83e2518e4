import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Orvel

// F1: every keyboard shortcut of the window, in one calm list.
Dialog {
    id: dialog
    objectName: "shortcutsDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    padding: 16
    Overlay.modal: Rectangle { color: Theme.veil }
    Material.background: Theme.raised
    title: "键盘快捷键"
    standardButtons: Dialog.Close

    // Keys and what they do; main.qml binds the window's keys, the lists
    // their rows' (the row menu, the now-playing list's edits).
    readonly property var shortcuts: [
        ["Space", "播放 / 暂停"],
        ["Ctrl+←", "上一集"],
        ["Ctrl+→", "下一集"],
        ["←", "后退 10 秒"],
        ["→", "前进 10 秒"],
        ["Ctrl+F", "搜索"],
        ["Ctrl+L", "播放列表"],
        ["Alt+←, Esc", "返回"],
        ["Ctrl+=", "放大文字"],
        ["Ctrl+-", "缩小文字"],
        ["Ctrl+0", "文字还原"],
        ["Ctrl+,", "设置"],
        ["Menu, Shift+F10", "节目菜单"],
        ["Alt+↑, Alt+↓", "在播放列表中上移 / 下移"],
        ["Delete", "从播放列表移除"],
        ["Ctrl+W", "关闭窗口"],
        ["Ctrl+Q", "退出"],
        ["F1", "键盘快捷键"]
    ]

    // Two grid cells per shortcut: the key, then what it does.
    readonly property var cells: shortcuts.reduce((all, entry) => all.concat([
        { text: entry[0], key: true, name: entry[0] + " " + entry[1] },
        { text: entry[1], key: false, name: "" }]), [])

    contentItem: GridLayout {
        columns: 2
        columnSpacing: 24
        rowSpacing: 8
        Repeater {
            model: dialog.cells
            Label {
                required property var modelData
                text: modelData.text
                font.bold: modelData.key
                color: modelData.key ? Material.accent : Material.foreground
                Layout.fillWidth: !modelData.key
                Accessible.name: modelData.name
                Accessible.ignored: !modelData.key
            }
        }
    }
}
