import QtQuick
import QtQuick.Controls
import Orvel

// Home page. For now a plain page under the title bar; the tabs come later.
Page {
    objectName: "homePage"
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: MyApp.title
            font.pixelSize: 20
        }
    }
    Label {
        anchors.centerIn: parent
        text: MyApp.title
        opacity: 0.6
    }
}
