import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Orvel

// A remote picture, loaded asynchronously at the size it is shown, with a calm
// placeholder (a tinted shape with the record's first character) while it
// loads and after a failure. `round` draws it as a circle.
Item {
    id: root
    property url source
    property string label: ""
    property bool round: false
    property int fillMode: Image.PreserveAspectCrop
    readonly property bool ready: image.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        visible: !root.ready
        radius: root.round ? width / 2 : 4
        color: Qt.hsla((root.label.length ? root.label.charCodeAt(0) % 360 : 200) / 360, 0.35, 0.32, 1)
        Text {
            anchors.centerIn: parent
            text: root.label.length ? root.label.charAt(0) : ""
            color: "#e0ffffff"
            font.pixelSize: Math.max(10, Math.min(parent.width, parent.height) * 0.42)
        }
    }

    Image {
        id: image
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: root.fillMode
        sourceSize.width: Math.ceil(root.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(root.height * Screen.devicePixelRatio)
        visible: root.ready && !root.round
        // A reply that was no picture must not stay in the cache in its place.
        onStatusChanged: if (status === Image.Error) MyApp.forgetPicture(source)
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: width / 2
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.round && root.ready
        source: image
        maskSource: mask
    }
}
