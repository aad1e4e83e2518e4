import QtQuick
import QtQuick.Controls

// PLACEHOLDER, to be replaced by the real album-category screen when the
// catalogue screens are merged. Only its name and input are relied on here.
Item {
    property var categoryIds: []
    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "AlbumCategoryScreen " + JSON.stringify(parent.categoryIds)
        opacity: 0.6
    }
}
