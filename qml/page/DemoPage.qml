import QtQuick
import QtQuick.Controls
import Orvel

// A diagnostic page ("/demo"): the queue's playing flag, live, with the
// message and the route's result.
Page {
    id: page
    objectName: "demoPage"
    property string message: ""
    // The route's "result"; absent is shown as null.
    property var result: null
    readonly property string shownText: "songModel.isPlaying: " + SongModel.isPlaying
        + " \n message: " + page.message
        + " \n result: " + ((page.result === null || page.result === undefined) ? "null" : page.result)

    background: Rectangle { color: Theme.page }
    header: TitleBar {
        onBackRequested: Navigator.back()
    }

    Label {
        objectName: "demoText"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: page.shownText
        Accessible.name: text
    }
}
