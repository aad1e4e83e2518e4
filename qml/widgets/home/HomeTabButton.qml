import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// A tab of the home tab pages: its label in the secondary colour, dimmer
// when not selected; the owner chooses whether tabs share the width or keep their own.
TabButton {
    id: tab
    required property string modelData
    required property int index
    objectName: "homeTabButton" + index
    text: modelData
    leftPadding: 20
    rightPadding: 20
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.onPressAction: tab.TabBar.tabBar.setCurrentIndex(tab.index)
    Keys.onReturnPressed: tab.TabBar.tabBar.setCurrentIndex(tab.index)
    Keys.onEnterPressed: tab.TabBar.tabBar.setCurrentIndex(tab.index)
    contentItem: Label {
        text: tab.text
        font.pixelSize: Theme.textRow
        font.bold: tab.checked
        color: tab.Material.accent
        opacity: tab.checked ? 1 : 0.7
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
