import QtQuick
import QtQuick.Controls

// Before a search and after a failed one.
Item {
    Label {
        objectName: "searchInitialText"
        anchors.centerIn: parent
        text: "Find some fancy contents ✨"
        font.pixelSize: 18
        opacity: 0.8
        Accessible.name: text
    }
}
