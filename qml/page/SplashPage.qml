import QtQuick
import QtQuick.Controls
import Orvel

// First page: starts the start-up work and gives way to the home page after 2 s,
// whatever that work does.
Page {
    id: splash
    objectName: "splashPage"
    padding: 0
    // The window's own black: a filled page would be one more shader to build
    // before the first frame.
    background: null

    property int delayMs: 2000
    readonly property real verseSize: Theme.scaled(Math.max(12, Math.min(18, width / 28)))

    function startTime() {
        timer.start()
    }

    function navigationHome() {
        // The home page takes the splash's place: back never returns here.
        Navigator.open("/home")
    }

    // Nothing to go back to or play from here, also when a route opened it over
    // other pages: the window's Back and Space are refused while it shows.
    function backRequested() {
        return true
    }

    Component.onCompleted: {
        startTime()
        MyApp.markAppOpenedWhenShown()
    }

    Timer {
        id: timer
        interval: splash.delayMs
        repeat: false
        onTriggered: splash.navigationHome()
    }

    // The first frame is the black page and the verse, which is all a bare
    // window draws too. The banner and its shades come after it: on a software
    // renderer each new kind of fill is a shader compiled before that frame.
    // The banner comes blurred (tools/images/make_banner.sh), so it needs no
    // blur effect, and a quarter of its pixels (libjpeg decodes at that scale
    // directly) looks the same.
    // Until the banner is decoded the group is fully transparent, which the
    // renderer skips.
    Item {
        objectName: "splashBanner"
        anchors.fill: parent
        opacity: banner.status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Image {
            id: banner
            anchors.fill: parent
            source: MyApp.windowShown ? "file:" + MyApp.assetPath("banner_blur.jpg") : ""
            sourceSize.width: 270
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.window
            opacity: 0.5
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height * 0.3
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.topShade }
                GradientStop { position: 1.0; color: Theme.topShadeEnd }
            }
        }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "喜乐的心，乃是良药\nA cheerful heart is good medicine"
        color: Theme.text
        opacity: 0.75
        font.pixelSize: splash.verseSize
        font.letterSpacing: splash.verseSize / 5
        lineHeight: 1.6
    }

    // No controls; input is swallowed.
    MouseArea { anchors.fill: parent }
}
