import QtQuick

// The one toast layer of the window: centred, caller-chosen colours and duration.
Item {
    id: layer

    function show(text, durationMs, textColor, backgroundColor, fontSize) {
        label.text = text
        label.color = (textColor && textColor.a > 0) ? textColor : "white"
        bubble.color = (backgroundColor && backgroundColor.a > 0) ? backgroundColor : "#dd333333"
        label.font.pixelSize = fontSize > 0 ? fontSize : 14
        timer.interval = durationMs > 0 ? durationMs : 2000
        bubble.opacity = 1
        timer.restart()
    }

    Rectangle {
        id: bubble
        objectName: "toast"
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth + 32, layer.width - 48)
        height: label.implicitHeight + 20
        radius: 8
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Text {
            id: label
            objectName: "toastText"
            anchors.centerIn: parent
            width: parent.width - 32
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Timer {
        id: timer
        onTriggered: bubble.opacity = 0
    }
}
