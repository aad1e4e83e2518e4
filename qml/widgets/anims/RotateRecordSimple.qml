import QtQuick
import Orvel

// The turning record: the queue's picture clipped to a circle. It turns one
// turn in about 10.5 s while the queue plays and stands where it is while
// paused. Without a tap handler a tap opens the play page (or says there is
// nothing to play).
Item {
    id: root
    objectName: "rotateRecord"
    // False when the holder gives its own tap action (the `tapped` signal) instead
    // of the record's own rule.
    property bool ownTapRule: true
    signal tapped()
    readonly property alias angle: disc.rotation
    readonly property bool turning: turn.running && !turn.paused
    readonly property bool paused: turn.paused
    readonly property alias picture: now.recordPicture

    implicitWidth: 48
    implicitHeight: 48

    NowPlaying { id: now; model: SongModel }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("正在播放")

    Item {
        id: disc
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.record
            border.color: Theme.recordRim
            border.width: Math.max(1, root.width * 0.03)
        }
        NetImage {
            objectName: "recordPicture"
            anchors.fill: parent
            anchors.margins: Math.max(1, root.width * 0.04)
            round: true
            source: now.recordPicture
            label: now.titleLine
        }
    }

    // 0 to 360 degrees linearly, again and again; paused (not reset) while not playing.
    // Runs on the UI thread (not an Animator), so the angle is readable as it turns.
    RotationAnimation {
        id: turn
        target: disc
        property: "rotation"
        direction: RotationAnimation.Clockwise
        from: 0
        to: 360
        duration: 10500
        loops: Animation.Infinite
    }

    // Started once, then only paused and resumed, so it goes on from where it stood.
    function follow() {
        if (!turn.running)
            turn.start()
        if (SongModel.isPlaying)
            turn.resume()
        else
            turn.pause()
    }
    Component.onCompleted: follow()
    Connections {
        target: SongModel
        function onPlayingChanged() { root.follow() }
    }

    TapHandler {
        onTapped: {
            root.tapped()
            if (!root.ownTapRule)
                return
            if (SongModel.length === 0) {
                MyApp.showToast(qsTr("当前还没有待播放的音频"))
            } else {
                Navigator.open("/play", { playOnOpen: false })
            }
        }
    }
}
