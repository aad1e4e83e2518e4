import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// A page's message bar: one short message at the bottom for a while; a new
// one replaces the one showing.
Rectangle {
    id: bar
    objectName: "messageBar"
    property alias text: label.text
    readonly property bool showing: opacity > 0 && timer.running
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(parent ? parent.width - 32 : 400, 560)
    height: label.implicitHeight + 28
    radius: 4
    color: Theme.snackbar
    opacity: 0
    visible: opacity > 0
    z: 100
    Behavior on opacity { NumberAnimation { duration: 150 } }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    function show(message, durationMs) {
        label.text = message
        timer.interval = durationMs > 0 ? durationMs : 4000
        opacity = 1
        timer.restart()
    }
    function hide() {
        timer.stop()
        opacity = 0
    }

    Label {
        id: label
        objectName: "messageBarText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        wrapMode: Text.Wrap
        color: Theme.text
    }
    Timer {
        id: timer
        onTriggered: bar.opacity = 0
    }
}
