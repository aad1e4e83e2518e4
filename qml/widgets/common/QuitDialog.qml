import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// Closing the window while audio plays, with no tray to hide into.
Dialog {
    id: dialog
    objectName: "quitDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    padding: 16
    Overlay.modal: Rectangle { color: Theme.veil }
    Material.background: Theme.raised
    title: qsTr("正在播放，要退出吗？")
    signal quitChosen()

    footer: DialogButtonBox {
        Button {
            id: cancelButton
            objectName: "quitCancelButton"
            text: qsTr("取消")
            flat: true
            onClicked: dialog.reject()
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
        Button {
            objectName: "quitConfirmButton"
            text: qsTr("退出")
            flat: true
            onClicked: dialog.accept()
            Accessible.name: text
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
    onAccepted: dialog.quitChosen()
    // Cancel holds the focus: Enter keeps the application running.
    onOpened: cancelButton.forceActiveFocus()
}
