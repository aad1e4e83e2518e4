import QtQuick
import QtQuick.Controls

// PLACEHOLDER, to be replaced by the real presenter-category screen when the
// catalogue screens are merged. Only its name is relied on here.
Item {
    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "ArtistCategoryScreen"
        opacity: 0.6
    }
}
