import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// A header over a list that collapses as the list scrolls up: `expandedHeight`
// when open, pinned as a `collapsedHeight` bar when closed. Its background is a
// picture, blurred and darkened, with a dark band along the top so the title
// and the back arrow stay readable. The page's buttons sit along the bottom
// edge on the right (default children), `leading` at the bottom-left.
// `plain` draws only the bar with the back arrow.
Item {
    id: header
    property Flickable flickable: null
    property real expandedHeight: 128
    property real collapsedHeight: Theme.headerBarHeight
    property string title: ""
    property url source
    // The placeholder's letter while the picture loads or after a failure.
    property string label: title
    property real blurDeviation: 10
    property real shade: 0.5
    // The top band fades out at this fraction of the open height.
    property real topShadeEnd: 0.3
    property bool plain: false
    property bool showBack: true
    property real titleLeftMargin: 2
    property real titleRightMargin: 76
    // A picture that flies into the header when it opens: where it starts
    // (window coordinates) and what it shows. An empty rect flies nothing.
    property rect heroFrom: Qt.rect(0, 0, 0, 0)
    property url heroSource
    default property alias actions: actionRow.data
    property alias leading: leadingRow.data
    signal backRequested()

    readonly property real scrolled: flickable ? Math.max(0, flickable.contentY - flickable.originY) : 0
    readonly property real openHeight: plain ? collapsedHeight : expandedHeight
    // 0 when fully open, 1 when collapsed to the bar.
    readonly property real progress: openHeight > collapsedHeight
        ? Math.min(1, scrolled / (openHeight - collapsedHeight)) : 1

    height: Math.max(collapsedHeight, openHeight - scrolled)
    z: 2

    Rectangle {
        id: surface
        anchors.fill: parent
        color: Theme.bar
        clip: true

        Item {
            id: picture
            visible: !header.plain
            width: parent.width
            height: header.expandedHeight
            // A little parallax: the picture moves up at half the scroll.
            y: -Math.min(header.scrolled, header.expandedHeight - header.collapsedHeight) / 2
            opacity: header.heroRunning ? 0 : 1

            NetImage {
                anchors.fill: parent
                source: header.source
                label: header.label
                blur: header.blurDeviation
            }
            Rectangle {
                anchors.fill: parent
                color: Theme.window
                opacity: header.shade
            }
            Rectangle {
                width: parent.width
                height: header.expandedHeight * header.topShadeEnd
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.topShade }
                    GradientStop { position: 1; color: Theme.topShadeEnd }
                }
            }
        }
    }

    IconButton {
        id: back
        objectName: "backButton"
        visible: header.showBack
        x: 4
        y: (header.collapsedHeight - height) / 2
        glyph: "arrow_back"
        iconColor: Theme.text
        name: "返回"
        onClicked: header.backRequested()
    }

    // The title: at the bottom-left above the buttons when open, beside the
    // back arrow in the bar when collapsed; one line, selectable.
    TextEdit {
        id: titleText
        objectName: "headerTitle"
        visible: !header.plain
        readonly property real startX: header.titleLeftMargin
        readonly property real endX: (header.showBack ? back.x + back.width : 12) + header.titleLeftMargin
        readonly property real startY: header.expandedHeight - actionRow.height - 8 - height
        readonly property real endY: (header.collapsedHeight - height) / 2
        x: startX + (endX - startX) * header.progress
        y: Math.min(header.height - height - 4, startY + (endY - startY) * header.progress)
        width: Math.max(0, header.width - x - Math.max(header.titleRightMargin,
                        header.progress > 0.5 ? actionRow.width + 16 : 0))
        text: header.title
        color: Theme.text
        font.pixelSize: Theme.textHeading - Theme.scaled(4) * header.progress
        font.bold: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.NoWrap
        clip: true
        Accessible.name: header.title.trim()
        Accessible.role: Accessible.Heading
    }

    Row {
        id: leadingRow
        visible: !header.plain
        x: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 4
        // Away once the bar is too low to hold both it and the title.
        opacity: 1 - Math.min(1, header.progress * 2)
        enabled: opacity > 0.5
    }

    Row {
        id: actionRow
        visible: !header.plain
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(0, (header.collapsedHeight - height) / 2) * header.progress
        spacing: 0
    }

    // The flying picture of the opening transition.
    readonly property bool heroRunning: hero.running
    NetImage {
        id: flyer
        visible: hero.running
        source: header.heroSource
        label: header.label
        round: width < header.width * 0.5
    }
    ParallelAnimation {
        id: hero
        NumberAnimation { id: flyX; target: flyer; property: "x"; duration: 320; easing.type: Easing.OutCubic }
        NumberAnimation { id: flyY; target: flyer; property: "y"; duration: 320; easing.type: Easing.OutCubic }
        NumberAnimation { id: flyW; target: flyer; property: "width"; duration: 320; easing.type: Easing.OutCubic }
        NumberAnimation { id: flyH; target: flyer; property: "height"; duration: 320; easing.type: Easing.OutCubic }
    }
    function fly() {
        if (header.heroFrom.width <= 0 || header.width <= 0)
            return
        const start = header.mapFromItem(null, header.heroFrom.x, header.heroFrom.y)
        flyX.from = start.x; flyX.to = 0
        flyY.from = start.y; flyY.to = 0
        flyW.from = header.heroFrom.width; flyW.to = header.width
        flyH.from = header.heroFrom.height; flyH.to = header.expandedHeight
        hero.start()
    }
    // Once laid out, so the picture's start is where the cell really is.
    Timer { interval: 0; running: true; onTriggered: header.fly() }
}
