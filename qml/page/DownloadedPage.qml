pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// "已下载": every downloaded item with its size, date and listening progress,
// sorted and filtered; a click plays it from its file (with its list's other
// downloaded items), and one item or a selection can be deleted after a
// confirmation. Running downloads show their overall progress on top.
Page {
    id: page
    objectName: "downloadedPage"
    background: Rectangle { color: Theme.page }
    readonly property OfflineLibrary library: MyApp.offlineLibrary
    readonly property Downloads downloads: MyApp.downloads
    readonly property alias listView: list
    readonly property alias confirmDialog: confirm

    header: TitleBar {
        title: "已下载"
        onBackRequested: Navigator.back()
    }

    // Read again whenever the page is shown: files removed or moved back
    // outside the application are seen.
    StackView.onActivated: page.library.refresh()
    Component.onCompleted: page.library.refresh()

    function play(row: int) {
        if (page.library.playFrom(row))
            Navigator.open("/play")
    }
    // Asks before deleting: one row, or the selection when row is -1.
    function askDelete(row: int) {
        const text = row < 0 ? page.library.deleteSelectedText() : page.library.deleteRowText(row)
        if (text === "")
            return
        confirm.row = row
        confirm.text = text
        confirm.open()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: Theme.spacing

        // Running downloads, as one overall progress.
        Pane {
            objectName: "runningDownloads"
            Layout.fillWidth: true
            visible: page.downloads.runningCount > 0
            padding: Theme.spacing
            Material.background: Theme.card
            contentItem: RowLayout {
                spacing: Theme.spacing
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingTiny
                    Label {
                        Layout.fillWidth: true
                        text: "正在下载 " + page.downloads.runningCount + " 项　" + page.downloads.overallText
                        font.pixelSize: Theme.textSmall
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    ProgressBar {
                        Layout.fillWidth: true
                        indeterminate: page.downloads.overallProgress < 0
                        value: Math.max(0, page.downloads.overallProgress)
                        Accessible.name: "下载总进度"
                    }
                }
                Button {
                    objectName: "showDownloadsButton"
                    text: "查看下载"
                    flat: true
                    font.pixelSize: Theme.textBody
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: MyApp.showDownloads()
                }
            }
        }

        // Filter and sort.
        Flow {
            Layout.fillWidth: true
            spacing: Theme.spacing
            TextField {
                id: filterField
                objectName: "downloadedFilter"
                width: Math.min(360, parent.width)
                placeholderText: "筛选标题、主讲或专辑"
                font.pixelSize: Theme.textBody
                text: page.library.filterText
                selectByMouse: true
                Accessible.name: "筛选已下载"
                onTextChanged: page.library.filterText = text
                // Down from the filter goes to the list.
                Keys.onDownPressed: list.forceActiveFocus()
            }
            ComboBox {
                objectName: "downloadedSort"
                width: Math.max(140, implicitWidth)
                font.pixelSize: Theme.textBody
                model: ["按日期", "按标题"]
                currentIndex: page.library.sortOrder === OfflineLibrary.ByTitle ? 1 : 0
                Accessible.name: "排序：" + currentText
                onActivated: (index) => page.library.sortOrder = index === 1 ? OfflineLibrary.ByTitle
                                                                            : OfflineLibrary.ByDate
            }
        }

        // Totals, and what a selection can do.
        Flow {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Label {
                objectName: "downloadedTotal"
                height: selectAllButton.height
                verticalAlignment: Text.AlignVCenter
                text: page.library.count + " 项 · 全部下载占用 " + page.library.totalSizeText
                font.pixelSize: Theme.textSmall
                color: Theme.dimText
                Accessible.name: text
            }
            Label {
                objectName: "selectionText"
                visible: page.library.selectedCount > 0
                height: selectAllButton.height
                verticalAlignment: Text.AlignVCenter
                text: "已选 " + page.library.selectedCount + " 项"
                font.pixelSize: Theme.textSmall
                Accessible.name: text
            }
            Button {
                id: selectAllButton
                objectName: "selectAllButton"
                text: page.library.selectedCount > 0 ? "取消选择" : "全选"
                flat: true
                enabled: page.library.count > 0
                font.pixelSize: Theme.textBody
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.library.selectedCount > 0 ? page.library.clearSelection() : page.library.selectAll()
            }
            Button {
                objectName: "deleteSelectedButton"
                visible: page.library.selectedCount > 0
                text: "删除所选"
                flat: true
                font.pixelSize: Theme.textBody
                Material.foreground: Theme.failure
                Accessible.name: text
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.askDelete(-1)
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowList {
                id: list
                objectName: "downloadedList"
                anchors.fill: parent
                clip: true
                spacing: Theme.rowSpacing
                reuseItems: true
                model: page.library
                ScrollBar.vertical: ScrollBar {}
                // Ctrl+A selects every row shown; Delete asks to delete the
                // selection, or the current row when nothing is selected.
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_A && event.modifiers === Qt.ControlModifier) {
                        page.library.selectAll()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Delete) {
                        page.askDelete(page.library.selectedCount > 0 ? -1 : list.currentIndex)
                        event.accepted = true
                    }
                }
                delegate: DownloadedItem {
                    width: ListView.view.width
                    onPlayRequested: (row) => page.play(row)
                    onDeleteRequested: (row) => page.askDelete(row)
                    onSelectToggled: (row, on) => page.library.setSelected(row, on)
                    onFolderRequested: (row) => {
                        if (!page.library.openFolder(row))
                            MyApp.showToast("无法打开文件夹")
                    }
                }
            }
            Label {
                objectName: "downloadedEmpty"
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.library.count === 0
                text: !page.library.available ? "下载记录暂时不可用"
                    : page.library.filterText !== "" ? "没有符合条件的下载" : "还没有下载的节目"
                font.pixelSize: Theme.textBody
                color: Theme.dimText
                Accessible.name: text
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "deleteConfirmDialog"
        // The row to delete, or -1 for the selection.
        property int row: -1
        property string text: ""
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(420, page.width - 32)
        title: "删除下载"
        Material.background: Theme.raised
        Overlay.modal: Rectangle { color: Theme.veil }
        contentItem: Label {
            objectName: "deleteConfirmText"
            text: confirm.text
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textBody
            Accessible.name: text
        }
        footer: RowLayout {
            spacing: Theme.spacing
            Item { Layout.fillWidth: true }
            Button {
                id: confirmDeleteButton
                objectName: "confirmDeleteButton"
                text: "删除"
                flat: true
                Material.foreground: Theme.failure
                Accessible.name: text
                Accessible.onPressAction: confirm.accept()
                Keys.onReturnPressed: confirm.accept()
                Keys.onEnterPressed: confirm.accept()
                onClicked: confirm.accept()
            }
            Button {
                objectName: "cancelDeleteButton"
                Layout.rightMargin: Theme.spacing
                text: "取消"
                flat: true
                Accessible.name: text
                Accessible.onPressAction: confirm.reject()
                Keys.onReturnPressed: confirm.reject()
                Keys.onEnterPressed: confirm.reject()
                onClicked: confirm.reject()
            }
        }
        onOpened: confirmDeleteButton.forceActiveFocus()
        onAccepted: {
            const removed = confirm.row < 0 ? page.library.deleteSelected() : page.library.deleteRow(confirm.row)
            MyApp.showToast(removed > 0 ? "已删除 " + removed + " 个文件" : "文件未能删除")
        }
        onClosed: list.forceActiveFocus()
    }
}
