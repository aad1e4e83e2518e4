import QtQuick
import QtQuick.Shapes

// Drawn transport icons, so no icon font is needed.
Item {
    id: icon
    property string kind: "play"   // play, pause, previous, next
    property color color: "white"
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.fill: parent
        visible: icon.kind === "play"
        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            startX: icon.width * 0.25; startY: icon.height * 0.15
            PathLine { x: icon.width * 0.85; y: icon.height * 0.5 }
            PathLine { x: icon.width * 0.25; y: icon.height * 0.85 }
            PathLine { x: icon.width * 0.25; y: icon.height * 0.15 }
        }
    }
    Row {
        anchors.centerIn: parent
        spacing: icon.width * 0.16
        visible: icon.kind === "pause"
        Rectangle { width: icon.width * 0.22; height: icon.height * 0.7; color: icon.color; radius: 1 }
        Rectangle { width: icon.width * 0.22; height: icon.height * 0.7; color: icon.color; radius: 1 }
    }
    Shape {
        anchors.fill: parent
        visible: icon.kind === "previous" || icon.kind === "next"
        transform: Scale { origin.x: icon.width / 2; xScale: icon.kind === "previous" ? -1 : 1 }
        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            startX: icon.width * 0.1; startY: icon.height * 0.2
            PathLine { x: icon.width * 0.5; y: icon.height * 0.5 }
            PathLine { x: icon.width * 0.1; y: icon.height * 0.8 }
            PathLine { x: icon.width * 0.1; y: icon.height * 0.2 }
        }
        ShapePath {
            fillColor: icon.color
            strokeWidth: -1
            startX: icon.width * 0.5; startY: icon.height * 0.2
            PathLine { x: icon.width * 0.9; y: icon.height * 0.5 }
            PathLine { x: icon.width * 0.5; y: icon.height * 0.8 }
            PathLine { x: icon.width * 0.5; y: icon.height * 0.2 }
        }
    }
}
