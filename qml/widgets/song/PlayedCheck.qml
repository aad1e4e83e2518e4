import QtQuick
import QtQuick.Controls.Material
import Orvel

// The check a played row carries.
Icon {
    objectName: "playedCheck"
    name: "check_circle"
    size: 18
    color: Material.accent
}
