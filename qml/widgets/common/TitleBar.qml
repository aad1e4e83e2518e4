import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvel

// A page's title bar: back arrow, title, the page's own actions on the right,
// and the downloads button while downloads run.
ToolBar {
    id: bar
    property string title: ""
    property bool showBack: true
    // The page's action buttons, right-aligned, in order.
    default property alias actions: actionRow.data
    signal backRequested()

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ToolButton {
            objectName: "backButton"
            visible: bar.showBack
            text: "←"
            font.pixelSize: 22
            Accessible.name: "返回"
            ToolTip.visible: hovered
            ToolTip.text: "返回"
            onClicked: bar.backRequested()
        }
        Label {
            objectName: "titleText"
            Layout.fillWidth: true
            Layout.leftMargin: bar.showBack ? 4 : 16
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: 18
            verticalAlignment: Text.AlignVCenter
            Accessible.name: text
        }
        ToolButton {
            objectName: "downloadsButton"
            visible: MyApp.downloads.runningCount > 0
            text: "↓ " + MyApp.downloads.runningCount
            Accessible.name: "下载列表"
            ToolTip.visible: hovered
            ToolTip.text: "下载列表"
            onClicked: MyApp.showDownloads()
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
