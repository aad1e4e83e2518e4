import QtQuick
import QtQuick.Window
import Orvel

// The large record of the play page: a square of 30% of the window's shorter
// side; taps do nothing. It grows in from the small record's size on opening.
Item {
    id: root
    objectName: "appBarLargerRecord"
    readonly property alias transitionTag: now.transitionTag
    readonly property real side: Math.min(Window.width, Window.height) * 0.3
    visible: SongModel.length > 0
    implicitWidth: visible ? side : 0
    implicitHeight: visible ? side : 0

    NowPlaying { id: now; model: SongModel }

    RotateRecordSimple {
        id: record
        anchors.centerIn: parent
        width: root.side
        height: root.side
        ownTapRule: false
        transformOrigin: Item.Center
    }

    // The small record's move into the large one, as a short grow.
    ParallelAnimation {
        running: root.visible
        ScaleAnimator { target: record; from: 40 / Math.max(40, root.side); to: 1; duration: 280; easing.type: Easing.OutCubic }
        OpacityAnimator { target: record; from: 0.4; to: 1; duration: 280 }
    }
}
