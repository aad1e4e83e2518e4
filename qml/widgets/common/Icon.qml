import QtQuick
import QtQuick.Controls.Material
import Orvel

// One icon of the icon font, by its ligature name ("play_arrow", "download").
Text {
    property string name
    property int size: 24
    text: name
    font.family: Icons.family
    font.pixelSize: size
    color: Material.foreground
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // A screen reader would otherwise read the ligature's name.
    Accessible.ignored: true
}
