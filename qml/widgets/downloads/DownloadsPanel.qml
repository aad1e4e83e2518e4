pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// This run's downloads: the overall progress while any runs, then one row
// each with its progress, what it waits for, and, while it runs, a cancel button.
Popup {
    id: panel
    objectName: "downloadsPanel"
    modal: true
    // Sized by the window, not by whatever holds it (a loader has no size).
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 520) - 32)
    height: Math.min(420, (parent ? parent.height : 420) - 64)
    padding: 12
    property Downloads downloads: MyApp.downloads
    Overlay.modal: Rectangle { color: Theme.veil }
    Material.background: Theme.raised

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "下载列表"
                font.pixelSize: Theme.textTitle
                Accessible.name: text
            }
            Button {
                objectName: "retryFailedButton"
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "全部重试"
                flat: true
                visible: panel.downloads.failedCount > 0
                Accessible.name: text
                onClicked: panel.downloads.retryFailed()
            }
            Button {
                objectName: "clearFinishedButton"
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "清除已结束"
                flat: true
                enabled: panel.downloads.count > panel.downloads.runningCount
                Accessible.name: text
                onClicked: panel.downloads.clearFinished()
            }
            IconButton {
                objectName: "closeDownloadsButton"
                glyph: "close"
                name: "关闭"
                onClicked: panel.close()
            }
        }
        ColumnLayout {
            objectName: "overallProgress"
            Layout.fillWidth: true
            visible: panel.downloads.runningCount > 0
            spacing: 2
            ProgressBar {
                Layout.fillWidth: true
                indeterminate: panel.downloads.overallProgress < 0
                value: Math.max(0, panel.downloads.overallProgress)
                Accessible.name: "下载总进度"
            }
            Label {
                objectName: "overallText"
                Layout.fillWidth: true
                text: panel.downloads.overallText
                font.pixelSize: Theme.textSmall
                opacity: 0.8
                Accessible.name: text
            }
        }
        Label {
            Layout.fillWidth: true
            visible: panel.downloads.count === 0
            text: "没有下载"
            opacity: 0.7
            Accessible.name: text
        }
        ListView {
            objectName: "downloadsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: panel.downloads
            spacing: 6
            delegate: rowComponent
        }
    }

    Component {
        id: rowComponent
            ItemDelegate {
                id: row
                required property int index
                required property var model
                // "state" is also Item's own property: read the role through the model.
                readonly property string name: model.name
                readonly property real progress: model.progress
                readonly property string downloadState: model.state
                readonly property string path: model.path
                readonly property string error: model.error
                readonly property string note: model.note
                objectName: "download" + index
                width: ListView.view.width
                Accessible.name: name
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: row.name
                            elide: Text.ElideMiddle
                        }
                        ProgressBar {
                            objectName: "downloadProgress"
                            Layout.fillWidth: true
                            visible: row.downloadState === "running"
                            indeterminate: row.progress < 0
                            value: Math.max(0, row.progress)
                        }
                        Label {
                            objectName: "downloadNote"
                            Layout.fillWidth: true
                            visible: row.downloadState === "running" && row.note !== ""
                            text: row.note
                            font.pixelSize: Theme.textSmall
                            opacity: 0.8
                            Accessible.name: text
                        }
                        Label {
                            objectName: "downloadState"
                            Layout.fillWidth: true
                            visible: row.downloadState !== "running"
                            text: row.downloadState === "done" ? "已下载：" + row.path
                                : row.downloadState === "cancelled" ? "已取消" : "下载失败：" + row.error
                            color: row.downloadState === "done" ? Theme.link : Theme.failure
                            elide: Text.ElideMiddle
                            font.pixelSize: Theme.textSmall
                        }
                    }
                    IconButton {
                        objectName: "retryDownloadButton"
                        visible: row.downloadState === "failed" || row.downloadState === "cancelled"
                        glyph: "refresh"
                        name: "重试"
                        Accessible.description: row.name
                        onClicked: panel.downloads.retry(row.index)
                    }
                    IconButton {
                        objectName: "cancelDownloadButton"
                        visible: row.downloadState === "running"
                        glyph: "cancel"
                        name: "取消下载"
                        onClicked: panel.downloads.cancel(row.index)
                    }
                }
            }
    }
}
