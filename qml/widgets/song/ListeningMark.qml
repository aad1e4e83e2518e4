import QtQuick
import QtQuick.Controls.Material
import Orvel

// The listening state of one row of a list: a thin bar along the row's
// bottom while the item is started, nothing once played (the row dims and
// shows its check instead). `states` is the list's ListeningStates; a row
// without one shows nothing.
Item {
    id: mark
    property ListeningStates states: null
    property int rowIndex: -1

    readonly property int revision: states ? states.revision : 0
    readonly property bool played: revision >= 0 && states !== null && states.played(rowIndex)
    readonly property bool started: revision >= 0 && states !== null && states.started(rowIndex)
    readonly property real progress: revision >= 0 && states !== null ? states.progress(rowIndex) : 0
    // "已听 3:20 / 20:00", "已听完" or "": the row's Accessible.description.
    readonly property string description: revision >= 0 && states !== null ? states.description(rowIndex) : ""

    objectName: "listeningMark"
    implicitHeight: 3
    visible: started && !played

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.chip
    }
    Rectangle {
        objectName: "listeningProgress"
        width: parent.width * Math.max(0.02, mark.progress)
        height: parent.height
        radius: height / 2
        color: Material.accent
    }
}
