import QtQuick
import Orvel

// The small turning record of title bars and floating buttons: shown only
// while the queue has songs; a tap opens the play page.
Item {
    id: root
    objectName: "appBarRecord"
    readonly property alias transitionTag: now.transitionTag
    property real size: 40
    visible: SongModel.length > 0
    implicitWidth: visible ? size : 0
    implicitHeight: visible ? size : 0

    NowPlaying { id: now; model: SongModel }

    RotateRecordSimple {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        visible: root.visible
    }
}
