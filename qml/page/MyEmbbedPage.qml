pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The "我的" tab: the listener's own things. "继续收听" first (a shelf of the
// started items, most recent first; "全部" opens the whole list), then links
// to the history, the downloads, the follows and the settings.
Page {
    id: page
    objectName: "homeMyPage"
    padding: 0
    background: Rectangle { color: Theme.page }
    readonly property alias shelf: shelf
    readonly property alias continueList: continueList

    // The shelf's item plays on; the play page opens once it does.
    ContinueListening {
        id: continueList
        limit: 12
        onResumed: Navigator.show(Pages.Play)
    }

    component SectionTitle: Label {
        font.pixelSize: Theme.textSection
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // A row that opens one of the listener's pages by its route name.
    component LinkRow: Pressable {
        id: link
        property string glyph
        property string label
        property string route
        objectName: "myLink_" + route.substring(1)
        Layout.fillWidth: true
        Accessible.name: label
        Accessible.role: Accessible.Link
        focusPolicy: Qt.StrongFocus
        onActivated: Navigator.open(route)
        background: Rectangle {
            radius: 6
            color: link.down ? Theme.pressed : link.hovered ? Theme.rowHovered : Theme.card
        }
        contentItem: RowLayout {
            spacing: 16
            Icon { name: link.glyph; Layout.leftMargin: 16 }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                text: link.label
                font.pixelSize: Theme.textRow
            }
            Icon { name: "chevron_right"; opacity: 0.6; Layout.rightMargin: 8 }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            width: parent.width - 32
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                SectionTitle { text: "继续收听"; Layout.fillWidth: true }
                Button {
                    objectName: "continueAllButton"
                    flat: true
                    text: "全部"
                    Accessible.name: "全部继续收听"
                    onClicked: Navigator.open("/continue")
                }
            }
            Label {
                objectName: "continueEmpty"
                visible: continueList.count === 0
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                text: "还没有听到一半的节目。开始收听后，会在这里接着听。"
                wrapMode: Text.Wrap
                color: Theme.dimText
            }
            RowList {
                id: shelf
                objectName: "continueShelf"
                visible: continueList.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 236
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                model: continueList
                Accessible.name: "继续收听"
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ContinueCard {
                    width: 180
                    height: ListView.view.height - 12
                    onPlayRequested: (row) => continueList.play(row)
                }
            }

            SectionTitle { text: "我的收听"; Layout.topMargin: 8 }
            LinkRow { glyph: "history"; label: "收听历史"; route: "/history" }
            LinkRow { glyph: "download_done"; label: "已下载"; route: "/downloaded" }
            LinkRow { glyph: "favorite"; label: "关注"; route: "/follows" }
            LinkRow { glyph: "settings"; label: "设置"; route: "/settings" }
        }
    }
}
