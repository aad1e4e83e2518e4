import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The base of every row and cell a list shows: one action (`activated`) that a
// click, Enter, Space and a screen reader's press all run. The row stays out of
// the Tab chain: its list takes Tab once, the arrow keys move between rows and
// the current row holds the keyboard focus, outlined. A right click, the Menu
// key and Shift+F10 ask for the row's menu (`menuRequested`, at the point
// where it should open); a row without a menu ignores it.
ItemDelegate {
    id: control
    signal activated()
    signal menuRequested(real x, real y, bool byKeyboard)
    // The outline's corner, matching the row's background.
    property real focusRadius: 6

    focusPolicy: Qt.NoFocus
    // The list is a focus scope: its current row takes the focus the list gets.
    focus: ListView.isCurrentItem || GridView.isCurrentItem
    Accessible.onPressAction: control.activated()
    Keys.onReturnPressed: control.activated()
    Keys.onEnterPressed: control.activated()
    // Ctrl+Space is left to the row (a selection takes it).
    Keys.onSpacePressed: (event) => {
        if (event.modifiers & Qt.ControlModifier)
            event.accepted = false
        else
            control.activated()
    }
    // In a grid or a sideways list, Left and Right move between cells.
    readonly property ListView listView: ListView.view as ListView
    readonly property bool sideways: GridView.view !== null
                                     || (listView !== null && listView.orientation === ListView.Horizontal)
    // The window's player keys (Space, and Left/Right to seek) wait while a
    // row holds the focus: Space presses the row, and the arrows move.
    Keys.onShortcutOverride: (event) => {
        const plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
        event.accepted = plain && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                                   || event.key === Qt.Key_Enter
                                   || (control.sideways && (event.key === Qt.Key_Left || event.key === Qt.Key_Right)))
    }
    onClicked: control.activated()
    Keys.onMenuPressed: control.menuRequested(control.width / 2, control.height / 2, true)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier) {
            event.accepted = true
            control.menuRequested(control.width / 2, control.height / 2, true)
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => control.menuRequested(eventPoint.position.x, eventPoint.position.y, false)
    }

    Rectangle {
        objectName: "keyboardFocus"
        x: control.background ? control.background.x : 0
        y: control.background ? control.background.y : 0
        width: control.background ? control.background.width : control.width
        height: control.background ? control.background.height : control.height
        z: 1
        radius: control.focusRadius
        color: Theme.clear
        border.width: 2
        border.color: Material.accent
        visible: control.activeFocus
    }
}
