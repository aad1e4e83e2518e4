import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// "收听历史": every play, newest first, under "今天", "昨天" and dates. A click
// plays the item again; "清除历史" asks first and keeps every item's progress.
// While recording is off (a switch in "设置") the page says so.
Page {
    id: page
    objectName: "listeningHistoryPage"
    readonly property alias list: list
    readonly property alias confirmDialog: confirm
    readonly property bool recording: AppSettings.historyRecording
    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: "收听历史"
        onBackRequested: Navigator.back()
        IconButton {
            objectName: "clearHistoryButton"
            glyph: "delete_sweep"
            name: "清除历史"
            enabled: plays.count > 0
            onClicked: confirm.open()
        }
    }

    ListeningHistory {
        id: plays
        onResumed: Navigator.show(Pages.Play)
    }

    Dialog {
        id: confirm
        objectName: "clearHistoryDialog"
        anchors.centerIn: Overlay.overlay
        modal: true
        // The theme's own veil and surface, as the window's other dialogs.
        Overlay.modal: Rectangle { color: Theme.veil }
        Material.background: Theme.raised
        title: "清除历史"
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            width: Math.min(page.width - 96, 360)
            wrapMode: Text.Wrap
            text: "要清除全部收听历史吗？各节目的收听进度会保留。"
        }
        Component.onCompleted: {
            standardButton(Dialog.Ok).text = "清除"
            standardButton(Dialog.Cancel).text = "取消"
        }
        onAccepted: plays.clear()
    }

    // A day's heading above its plays.
    // qmllint disable unqualified
    Component {
        id: sectionHeading
        Label {
            required property string section
            objectName: "historySection"
            width: list.width
            topPadding: 12
            bottomPadding: 4
            leftPadding: 8
            text: section
            font.pixelSize: Theme.textSection
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: section
        }
    }
    // qmllint enable unqualified

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Label {
            objectName: "historyOffNotice"
            visible: AppSettings.historyAvailable && !page.recording
            Layout.fillWidth: true
            Layout.margins: 16
            wrapMode: Text.Wrap
            text: "收听历史已关闭：新的收听不会记录（收听进度仍会保存）。可在“设置”中打开。"
            color: Theme.warning
            Accessible.name: text
            Accessible.role: Accessible.StaticText
        }

        Label {
            objectName: "historyEmpty"
            visible: plays.count === 0
            Layout.fillWidth: true
            Layout.margins: 24
            horizontalAlignment: Text.AlignHCenter
            text: "还没有收听历史"
            color: Theme.dimText
        }

        RowList {
            id: list
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            spacing: 6
            clip: true
            reuseItems: true
            model: plays
            Accessible.name: "收听历史"
            ScrollBar.vertical: ScrollBar {}
            section.property: "section"
            section.delegate: sectionHeading
            delegate: ListeningRow {
                width: ListView.view.width
                onPlayRequested: (index) => plays.play(index)
            }
            // qmllint disable unqualified
            footer: Item {
                width: list.width
                height: plays.canLoadMore ? 56 : 0
                Button {
                    objectName: "loadMoreButton"
                    anchors.centerIn: parent
                    visible: plays.canLoadMore
                    flat: true
                    text: "更早的记录"
                    Accessible.name: text
                    onClicked: plays.loadMore()
                }
            }
            // qmllint enable unqualified
        }
    }
}
