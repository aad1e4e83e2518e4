import QtQuick
import QtQuick.Window
import Orvel

// A remote picture, loaded asynchronously at the size it is shown, with a calm
// placeholder (a tinted shape with the record's first character) while it
// loads and after a failure. `round` draws it as a circle; `blur` (a deviation
// in pixels) draws it blurred, decoded at only a few texels per blur width.
// Both are one shader pass over the picture itself, without offscreen layers:
// layers cost a texture each, and with a software renderer that is memory.
Item {
    id: root
    property url source
    property string label: ""
    property bool round: false
    property real blur: 0
    property int fillMode: Image.PreserveAspectCrop
    readonly property bool ready: image.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        visible: !root.ready
        radius: root.round ? width / 2 : (root.blur > 0 ? 0 : 4)
        color: Theme.placeholderTint(root.label)
        Text {
            anchors.centerIn: parent
            // A blurred picture is a background: its placeholder is the tint alone.
            visible: root.blur <= 0
            text: root.label.length ? root.label.charAt(0) : ""
            color: Theme.placeholderText
            font.pixelSize: Math.max(10, Math.min(parent.width, parent.height) * 0.42)
        }
    }

    Image {
        id: image
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: root.fillMode
        // A blurred picture needs about one texel per blur width on screen;
        // its height follows from the picture's own proportions.
        sourceSize.width: root.blur > 0 ? Math.max(4, Math.ceil(root.width / (root.blur * 0.9)))
                                        : Math.ceil(root.width * Screen.devicePixelRatio)
        sourceSize.height: root.blur > 0 ? 0 : Math.ceil(root.height * Screen.devicePixelRatio)
        visible: root.ready && !effect.active
        // A reply that was no picture must not stay in the cache in its place.
        onStatusChanged: if (status === Image.Error) MyApp.forgetPicture(source)
    }

    Loader {
        id: effect
        anchors.fill: parent
        // The software renderer draws no shaders: there a round picture stays
        // square, and a blurred one is only softened by its enlargement.
        active: (root.round || root.blur > 0) && GraphicsInfo.api !== GraphicsInfo.Software
        visible: root.ready
        // qmllint disable unqualified
        sourceComponent: ShaderEffect {
            // The part of the texture a cropping fill shows: its middle, at the
            // scale that covers the item.
            readonly property real cover: Math.max(root.width / Math.max(1, image.implicitWidth),
                                                   root.height / Math.max(1, image.implicitHeight))
            readonly property bool cropped: root.fillMode === Image.PreserveAspectCrop
            readonly property real shownWidth: cropped ? Math.min(1, root.width / (image.implicitWidth * cover)) : 1
            readonly property real shownHeight: cropped ? Math.min(1, root.height / (image.implicitHeight * cover)) : 1
            property variant source: image
            property vector4d crop: Qt.vector4d((1 - shownWidth) / 2, (1 - shownHeight) / 2, shownWidth, shownHeight)
            property real rim: 1 / Math.max(1, root.width * Screen.devicePixelRatio)
            property vector2d texel: Qt.vector2d(1 / Math.max(1, image.implicitWidth), 1 / Math.max(1, image.implicitHeight))
            fragmentShader: root.blur > 0 ? "qrc:/Orvel/shaders/blur.frag.qsb" : "qrc:/Orvel/shaders/round.frag.qsb"
        }
        // qmllint enable unqualified
    }
}
