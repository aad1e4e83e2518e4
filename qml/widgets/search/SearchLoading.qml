pragma ComponentBehavior: Bound
import QtQuick
import Orvel

// Ten grey placeholder bars under a moving shimmer while the first reply is awaited.
Item {
    id: loading
    objectName: "searchLoading"
    property bool running: false
    property real phase: 0
    readonly property int barCount: bars.count
    Accessible.role: Accessible.Animation
    Accessible.name: "加载中"

    NumberAnimation {
        target: loading
        property: "phase"
        from: -0.4
        to: 1.4
        duration: 1200
        loops: Animation.Infinite
        running: loading.running
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Repeater {
            id: bars
            model: 10
            delegate: Rectangle {
                required property int index
                objectName: "placeholderBar"
                width: column.width * (index % 3 === 2 ? 0.6 : 1)
                height: 18
                radius: 4
                color: Theme.placeholder
                clip: true
                Rectangle {
                    width: loading.width * 0.35
                    height: parent.height
                    x: loading.phase * loading.width - width / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.shimmerEdge }
                        GradientStop { position: 0.5; color: Theme.shimmer }
                        GradientStop { position: 1; color: Theme.shimmerEdge }
                    }
                }
            }
        }
    }
}
