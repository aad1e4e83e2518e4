pragma Singleton
import QtQuick

// The icon font (Material Icons, ligatures by name), carried inside the
// application so every icon draws the same on every machine.
QtObject {
    readonly property FontLoader loader: FontLoader { source: "qrc:/Orvel/fonts/MaterialIcons-Regular.ttf" }
    readonly property string family: loader.status === FontLoader.Ready ? loader.font.family : "Material Icons"
}
