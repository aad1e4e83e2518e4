import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// A tool button showing one icon; its accessible name and tool tip say what
// it does ("下载", "分享"), which is also how tests find it.
ToolButton {
    id: button
    property string glyph: ""
    property int iconSize: 22
    property color iconColor: Material.foreground
    property string name: ""

    Accessible.name: name
    Accessible.role: Accessible.Button
    // Qt Quick's own press action does not reach a button over the
    // accessibility bus here; this makes screen readers' "press" a click.
    Accessible.onPressAction: button.clicked()
    // Enter presses as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    focusPolicy: Qt.StrongFocus
    ToolTip.visible: hovered && name !== ""
    ToolTip.text: name
    ToolTip.delay: 600

    contentItem: Icon {
        name: button.glyph
        size: button.iconSize
        color: button.enabled ? button.iconColor : Qt.rgba(button.iconColor.r, button.iconColor.g, button.iconColor.b, 0.38)
    }
}
