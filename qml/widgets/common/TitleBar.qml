import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// A page's title bar: back arrow, title, the page's own actions on the right,
// and the downloads button while downloads run.
ToolBar {
    id: bar
    // A calm dark bar over the dark pages, not the theme's indigo.
    Material.background: Theme.bar
    Material.foreground: Theme.text
    property string title: ""
    property bool showBack: true
    // The page's action buttons, right-aligned, in order.
    default property alias actions: actionRow.data
    signal backRequested()

    // The bar's own background, its slight lift a soft band below it: the
    // style's elevation renders the bar into a window-wide offscreen layer.
    background: Rectangle {
        implicitHeight: Theme.barHeight
        color: bar.Material.toolBarColor
        Rectangle {
            anchors.top: parent.bottom
            width: parent.width
            height: 4
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.barLift }
                GradientStop { position: 1; color: Theme.barLiftEnd }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        IconButton {
            objectName: "backButton"
            visible: bar.showBack
            glyph: "arrow_back"
            name: "返回"
            onClicked: bar.backRequested()
        }
        Label {
            objectName: "titleText"
            Layout.fillWidth: true
            Layout.leftMargin: bar.showBack ? 4 : 16
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: Theme.textTitle
            verticalAlignment: Text.AlignVCenter
            Accessible.name: text
        }
        IconButton {
            objectName: "downloadsButton"
            visible: MyApp.downloads.runningCount > 0
            glyph: "download"
            name: "下载列表"
            onClicked: MyApp.showDownloads()
            // How many run, as a small badge.
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                width: Math.max(16, count.implicitWidth + 6)
                height: 16
                radius: 8
                color: Material.accent
                Label {
                    id: count
                    anchors.centerIn: parent
                    text: MyApp.downloads.runningCount
                    font.pixelSize: Theme.textBadge
                    color: Theme.accentText
                }
            }
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 6
            spacing: 2
        }
    }
}
