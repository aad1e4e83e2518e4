import QtQuick
import Orvel

// The one toast layer of the window: centred, caller-chosen colours and duration.
Item {
    id: layer
    // An optional button in the toast (the downloads use it); cleared by show().
    property string actionText: ""
    signal actionTriggered()

    function show(text, durationMs, textColor, backgroundColor, fontSize) {
        label.text = text
        actionText = ""
        label.color = (textColor && textColor.a > 0) ? textColor : Theme.text
        bubble.color = (backgroundColor && backgroundColor.a > 0) ? backgroundColor : Theme.toast
        label.font.pixelSize = Theme.scaled(fontSize > 0 ? fontSize : 14)
        timer.interval = durationMs > 0 ? durationMs : 2000
        bubble.opacity = 1
        timer.restart()
    }

    Rectangle {
        id: bubble
        objectName: "toast"
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth + 32, layer.width - 48)
        height: label.implicitHeight + 20 + (action.visible ? action.implicitHeight + 6 : 0)
        radius: 8
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Text {
            id: label
            objectName: "toastText"
            // Screen readers (and the end-to-end tests) read what the toast says.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 10
            width: parent.width - 32
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            id: action
            objectName: "toastAction"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: label.bottom
            anchors.topMargin: 6
            visible: layer.actionText.length > 0
            text: layer.actionText
            color: Theme.link
            font.pixelSize: Theme.textBody
            font.underline: true
            Accessible.name: text
            Accessible.role: Accessible.Button
            Accessible.onPressAction: if (action.visible && bubble.visible) layer.actionTriggered()
            MouseArea {
                anchors.fill: parent
                enabled: action.visible && bubble.visible
                cursorShape: Qt.PointingHandCursor
                onClicked: layer.actionTriggered()
            }
        }
    }

    Timer {
        id: timer
        onTriggered: bubble.opacity = 0
    }
}
