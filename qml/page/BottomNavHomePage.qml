import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvel

// Home page: the title bar over the Bible books until the home shell is built
// (the shell's Bible tab takes the two book screens from here).
Page {
    objectName: "homePage"
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: MyApp.title
            font.pixelSize: 20
        }
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TabBar {
            id: testaments
            Layout.fillWidth: true
            Repeater {
                model: ["旧约", "新约"]
                TabButton {
                    required property string modelData
                    text: modelData
                    Accessible.name: modelData
                    Accessible.onPressAction: checked = true
                }
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: testaments.currentIndex
            BibleBookScreen { newTestament: false }
            BibleBookScreen { newTestament: true }
        }
    }
}
