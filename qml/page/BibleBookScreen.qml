import QtQuick
import QtQuick.Controls

// PLACEHOLDER, to be replaced by the real Bible book screen when the Bible
// screens are merged. Only its name and input are relied on here.
Item {
    property bool newTestament: false
    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "BibleBookScreen " + (parent.newTestament ? "NT" : "OT")
        opacity: 0.6
    }
}
