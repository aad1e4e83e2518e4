pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// "下载全部" for one list (an album's episodes, a presenter's day list, a
// book's chapters): first how many items and how large, then the batch,
// followed in the downloads panel.
IconButton {
    id: button
    objectName: "downloadAllButton"
    glyph: "download_for_offline"
    name: "下载全部"
    property CatalogList list: null
    // The records the list is shown under (null where none), kept with each file.
    property var album: null
    property var category: null
    property var artist: null
    // Where the list must be asked for first (a Bible book in one of its
    // editions): the labels to choose from; a choice is `choiceMade`, and the
    // owner calls ask() once the list has come.
    property var choices: []
    signal choiceMade(int index)
    // The plan the dialog shows (made at each ask).
    property DownloadPlan plan: null
    readonly property alias dialog: confirm
    readonly property alias choiceMenu: menu
    enabled: choices.length > 0 || (list !== null && list.status === CatalogList.Loaded && list.count > 0)

    // The count and size of the list as it is now, then the batch if confirmed.
    function ask() {
        button.plan = MyApp.planDownloads(button.list, button.album, button.category, button.artist)
        confirm.open()
    }

    onClicked: {
        if (button.choices.length > 0)
            menu.popup(button, 0, button.height)
        else
            button.ask()
    }

    Menu {
        id: menu
        objectName: "downloadAllChoices"
        Material.background: Theme.menu
        Repeater {
            model: button.choices
            MenuItem {
                id: choice
                required property string modelData
                required property int index
                text: "下载全部：" + modelData
                Accessible.name: text
                Accessible.onPressAction: triggered()
                onTriggered: button.choiceMade(choice.index)
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "downloadAllDialog"
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 32)
        title: "下载全部"
        Material.background: Theme.raised
        Overlay.modal: Rectangle { color: Theme.veil }
        readonly property bool canStart: button.plan !== null && button.plan.count > 0
        contentItem: ColumnLayout {
            spacing: Theme.spacing
            Label {
                objectName: "downloadAllText"
                Layout.fillWidth: true
                text: button.plan ? button.plan.confirmationText : ""
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textBody
                Accessible.name: text
            }
            Label {
                objectName: "downloadAllSkipped"
                Layout.fillWidth: true
                visible: button.plan !== null && button.plan.skipped > 0
                text: button.plan ? button.plan.skipped + " 集已下载或正在下载，将跳过" : ""
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textSmall
                color: Theme.dimText
                Accessible.name: text
            }
            RowLayout {
                visible: button.plan !== null && button.plan.measuring
                spacing: Theme.spacing
                BusyIndicator {
                    Layout.preferredWidth: Theme.scaled(24)
                    Layout.preferredHeight: Theme.scaled(24)
                    running: parent.visible
                }
                Label {
                    text: "正在查询大小…"
                    font.pixelSize: Theme.textSmall
                    color: Theme.dimText
                    Accessible.name: text
                }
            }
        }
        footer: RowLayout {
            spacing: Theme.spacing
            Item { Layout.fillWidth: true }
            Button {
                id: startButton
                objectName: "startDownloadAllButton"
                text: "下载"
                flat: true
                enabled: confirm.canStart
                Accessible.name: "开始下载"
                Accessible.onPressAction: if (enabled) confirm.accept()
                Keys.onReturnPressed: if (enabled) confirm.accept()
                Keys.onEnterPressed: if (enabled) confirm.accept()
                onClicked: confirm.accept()
            }
            Button {
                objectName: "cancelDownloadAllButton"
                Layout.rightMargin: Theme.spacing
                text: confirm.canStart ? "取消" : "关闭"
                flat: true
                Accessible.name: text
                Accessible.onPressAction: confirm.reject()
                Keys.onReturnPressed: confirm.reject()
                Keys.onEnterPressed: confirm.reject()
                onClicked: confirm.reject()
            }
        }
        onOpened: startButton.enabled ? startButton.forceActiveFocus() : confirm.forceActiveFocus()
        // The downloads panel follows the batch once this dialog has gone.
        property bool started: false
        onAccepted: confirm.started = button.plan !== null && button.plan.start() > 0
        onClosed: {
            button.forceActiveFocus()
            if (confirm.started) {
                confirm.started = false
                MyApp.showDownloads()
            }
        }
    }
}
