import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One tab of the home page's bottom bar or side rail: icon over label, in the
// secondary colour when selected. `tabRequested()` asks for the tab.
AbstractButton {
    id: button
    property string glyph: ""
    property bool selected: false
    signal tabRequested()
    readonly property color tint: selected ? Material.accent : Theme.dimText
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: button.tabRequested()
    Keys.onReturnPressed: button.tabRequested()
    Keys.onEnterPressed: button.tabRequested()
    onClicked: button.tabRequested()

    background: Rectangle {
        color: button.selected ? Theme.navSelected
             : button.hovered ? Theme.navHovered : Theme.clear
        radius: 12
        border.width: button.visualFocus ? 1 : 0
        border.color: button.Material.accent
    }
    contentItem: Item {
        implicitWidth: 64
        implicitHeight: 44
        Column {
            anchors.centerIn: parent
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: button.glyph
                size: 24
                color: button.tint
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, button.width - 4)
                text: button.text
                color: button.tint
                font.pixelSize: Theme.textSmall
                font.bold: button.selected
                // Large text shrinks to the tab's width before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
            }
        }
    }
}
