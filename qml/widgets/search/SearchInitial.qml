import QtQuick
import QtQuick.Controls
import Orvel

// Before a search and after a failed one.
Item {
    Label {
        objectName: "searchInitialText"
        anchors.centerIn: parent
        text: "Find some fancy contents ✨"
        font.pixelSize: Theme.textTitle
        opacity: 0.8
        Accessible.name: text
    }
}
