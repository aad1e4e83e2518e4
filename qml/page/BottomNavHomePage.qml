import QtQuick
import QtQuick.Controls
import Orvel

// Home page: the title bar over an empty body until the home shell is built.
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
