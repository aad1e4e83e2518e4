pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvel

// "设置": every choice takes effect as it is made and is remembered by
// AppSettings (the download folder by the downloads).
Page {
    id: page
    objectName: "settingsPage"
    background: Rectangle { color: Theme.page }
    // The refusal of the last folder chosen ("" when it was taken).
    property string folderError: ""

    header: TitleBar {
        title: "设置"
        onBackRequested: Navigator.back()
    }

    // Takes a folder (a path or a file: URL); a refusal stays shown under it.
    function chooseFolder(folder: string) {
        page.folderError = MyApp.downloads.chooseFolder(folder)
    }

    component SectionTitle: Label {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingLarge
        font.pixelSize: Theme.textLarge
        font.bold: true
        color: Material.accent
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Choice: Switch {
        Layout.fillWidth: true
        font.pixelSize: Theme.textBody
        Accessible.name: text
        Accessible.onToggleAction: toggle()
        Accessible.onPressAction: toggle()
    }
    component ScriptButton: RadioButton {
        required property int script
        font.pixelSize: Theme.textBody
        checked: AppSettings.script === script
        Accessible.name: text
        Accessible.onPressAction: AppSettings.script = script
        onToggled: if (checked) AppSettings.script = script
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 2 * Theme.spacingLarge
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(Theme.spacingLarge, (flick.width - width) / 2)
            y: Theme.spacingLarge
            width: Math.min(720, flick.width - 2 * Theme.spacingLarge)
            spacing: Theme.spacing

            SectionTitle { text: "简繁" }
            Flow {
                Layout.fillWidth: true
                spacing: Theme.spacing
                ScriptButton { objectName: "scriptFollowSystem"; text: "跟随系统"; script: AppSettings.FollowSystem }
                ScriptButton { objectName: "scriptSimplified"; text: "简体"; script: AppSettings.Simplified }
                ScriptButton { objectName: "scriptTraditional"; text: "繁體"; script: AppSettings.Traditional }
            }

            SectionTitle { text: "文字大小" }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                Slider {
                    id: scaleSlider
                    objectName: "textScaleSlider"
                    Layout.fillWidth: true
                    from: AppSettings.minTextScale * 100
                    to: AppSettings.maxTextScale * 100
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: Math.round(AppSettings.textScale * 100)
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "文字大小 " + Math.round(AppSettings.textScale * 100) + "%"
                    Accessible.onIncreaseAction: AppSettings.largerText()
                    Accessible.onDecreaseAction: AppSettings.smallerText()
                    // While dragging too, so the page shows the size as it goes.
                    onMoved: AppSettings.textScale = value / 100
                }
                Label {
                    objectName: "textScaleValue"
                    text: Math.round(AppSettings.textScale * 100) + "%"
                    font.pixelSize: Theme.textBody
                    Layout.minimumWidth: implicitWidth
                    Accessible.ignored: true
                }
                Button {
                    objectName: "resetTextScaleButton"
                    text: "还原"
                    flat: true
                    enabled: Math.round(AppSettings.textScale * 100) !== 100
                    font.pixelSize: Theme.textBody
                    Accessible.name: "文字大小还原为 100%"
                    Accessible.onPressAction: AppSettings.resetTextScale()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: AppSettings.resetTextScale()
                }
            }
            Label {
                Layout.fillWidth: true
                text: "Ctrl+= 放大，Ctrl+- 缩小，Ctrl+0 还原"
                font.pixelSize: Theme.textSmall
                color: Theme.hintText
                wrapMode: Text.Wrap
                Accessible.name: text
            }

            SectionTitle { text: "播放" }
            Choice {
                objectName: "loudnessSwitch"
                text: "音量均衡"
                checked: AppSettings.loudnessLeveling
                onToggled: AppSettings.loudnessLeveling = checked
            }

            SectionTitle { text: "通知" }
            Choice {
                objectName: "notifyEpisodeSwitch"
                text: "切换节目时通知"
                checked: AppSettings.notifyEpisodeChange
                onToggled: AppSettings.notifyEpisodeChange = checked
            }
            Choice {
                objectName: "notifyFollowedSwitch"
                text: "关注的节目有更新时通知"
                checked: AppSettings.notifyFollowedPrograms
                onToggled: AppSettings.notifyFollowedPrograms = checked
            }

            SectionTitle { text: "收听历史" }
            Choice {
                objectName: "historySwitch"
                text: "记录收听历史"
                enabled: AppSettings.historyAvailable
                checked: AppSettings.historyRecording
                onToggled: AppSettings.historyRecording = checked
            }

            SectionTitle { text: "下载文件夹" }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                Label {
                    objectName: "downloadFolderText"
                    Layout.fillWidth: true
                    text: MyApp.downloads.folder
                    font.pixelSize: Theme.textBody
                    wrapMode: Text.WrapAnywhere
                    Accessible.name: "下载文件夹：" + text
                }
                Button {
                    objectName: "changeFolderButton"
                    text: "更改…"
                    font.pixelSize: Theme.textBody
                    Accessible.name: "更改下载文件夹"
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: folderDialog.open()
                }
            }
            Label {
                objectName: "folderErrorText"
                Layout.fillWidth: true
                visible: page.folderError !== ""
                text: page.folderError
                color: Theme.failure
                font.pixelSize: Theme.textBody
                wrapMode: Text.Wrap
                Accessible.name: text
            }
        }
    }

    FolderDialog {
        id: folderDialog
        title: "选择下载文件夹"
        currentFolder: "file://" + MyApp.downloads.folder
        onAccepted: page.chooseFolder(String(selectedFolder))
    }
}
