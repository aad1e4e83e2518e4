import QtQuick
import QtQuick.Controls
import Orvel

// A song's accompanying text (HTML) in a scrolling area; links open outside.
Page {
    id: page
    objectName: "songHtmlTextPage"
    property var song: ({})

    header: TitleBar {
        title: page.song.title !== undefined ? page.song.title : ""
        onBackRequested: Navigator.back()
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
            color: Theme.text
            linkColor: Theme.link
            text: page.song.textContent !== undefined ? page.song.textContent : ""
            onLinkActivated: (link) => MyApp.launchUrl(link)
        }
    }
}
