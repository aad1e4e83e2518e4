import QtQuick
import QtQuick.Controls
import Orvel

// A song's accompanying text (HTML) in a scrolling area; links open outside.
Page {
    id: page
    objectName: "songHtmlTextPage"
    property var song: ({})

    header: ToolBar {
        ToolButton {
            id: back
            text: "‹"
            font.pixelSize: 24
            onClicked: if (page.StackView.view) page.StackView.view.pop()
        }
        Label {
            objectName: "songTextTitle"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: page.song.title !== undefined ? page.song.title : ""
            elide: Text.ElideRight
            font.pixelSize: 18
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Text {
            objectName: "songTextBody"
            width: parent.width
            padding: 16
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            color: "white"
            linkColor: "#80cbc4"
            text: page.song.textContent !== undefined ? page.song.textContent : ""
            onLinkActivated: (link) => MyApp.launchUrl(link)
        }
    }
}
