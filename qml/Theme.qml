pragma Singleton
import QtQuick
import Orvel

// The one place for colours, type sizes, spacings and row heights. Pages name
// a role here instead of writing a colour or a size of their own. Every type
// size and row height goes through `textScale`, which follows the listener's
// choice in "设置" (and Ctrl+= / Ctrl+- / Ctrl+0).
QtObject {
    id: theme

    // App-wide text scale (1: as designed). The Bible reader's own size is a
    // second factor on top of it.
    readonly property real textScale: AppSettings.textScale
    // A size or height at the current text scale (unrounded: integer
    // properties take it as they took the plain number).
    function scaled(size: real): real {
        return size * theme.textScale
    }

    // Surfaces, darkest first.
    readonly property color window: "black"
    readonly property color page: "#121212"
    readonly property color rail: "#181818"
    readonly property color bar: "#1c1c1c"
    readonly property color card: "#1e1e1e"
    readonly property color record: "#202020"
    readonly property color field: "#252525"
    readonly property color raised: "#2a2a2a"
    readonly property color menu: "#2c2c2c"
    readonly property color fieldActive: "#2c2c2c"
    readonly property color placeholder: "#2e2e2e"
    readonly property color snackbar: "#323232"
    readonly property color toast: "#dd333333"
    readonly property color clear: "transparent"

    // Overlays on cards and rows.
    readonly property color rowHovered: "#24ffffff"
    readonly property color cellHovered: "#26ffffff"
    readonly property color pressed: "#33ffffff"
    readonly property color cellPressed: "#38ffffff"
    readonly property color verseHovered: "#14ffffff"
    readonly property color currentRow: "#2a3d3b"
    readonly property color navSelected: Qt.rgba(0.5, 0.8, 0.77, 0.12)
    readonly property color navHovered: Qt.rgba(1, 1, 1, 0.05)
    // A presenter card of the search results, and an album card (tinted).
    readonly property color personCard: "#1e1e1e"
    readonly property color personCardHovered: "#262626"
    readonly property color personCardPressed: "#303030"
    readonly property color albumCard: "#1f2827"
    readonly property color albumCardHovered: "#263231"
    readonly property color albumCardPressed: "#2f3b3a"

    // Shades over pictures and under pop-ups.
    readonly property color veil: "#b0000000"
    readonly property color topShade: "#cc000000"
    readonly property color topShadeEnd: "#00000000"
    readonly property color barLift: "#55000000"
    readonly property color barLiftEnd: "#00000000"
    readonly property color floatingShade: "#33000000"
    readonly property color recordRim: "#40ffffff"
    readonly property color chip: "#40ffffff"
    readonly property color shimmer: "#55555555"
    readonly property color shimmerEdge: "#002e2e2e"

    // Text and icons.
    readonly property color text: "white"
    readonly property color dimText: Qt.rgba(1, 1, 1, 0.7)
    readonly property color hintText: Qt.rgba(1, 1, 1, 0.5)
    readonly property color verseText: "#ececec"
    readonly property color placeholderText: "#e0ffffff"
    readonly property color accentText: "black"
    readonly property color link: "#80cbc4"
    readonly property color error: "red"
    readonly property color failure: "#ef9a9a"
    readonly property color warning: "#ffb74d"
    readonly property color live: "#ff5252"
    readonly property color bookCircle: "#26a69a"
    readonly property color bookCircleText: "#0b1f1d"

    // The tint behind a picture that is loading or failed: a calm colour
    // chosen by the record's first character, so each record keeps its own.
    function placeholderTint(label: string): color {
        return Qt.hsla((label.length ? label.charCodeAt(0) % 360 : 200) / 360, 0.35, 0.32, 1)
    }

    // Type sizes, smallest first.
    readonly property real textBadge: scaled(10)
    readonly property real textSmall: scaled(12)
    readonly property real textChip: scaled(13)
    readonly property real textBody: scaled(14)
    readonly property real textRow: scaled(15)
    readonly property real textLarge: scaled(16)
    readonly property real textTitle: scaled(18)
    readonly property real textSection: scaled(20)
    readonly property real textHeading: scaled(22)

    // Spacings.
    readonly property int spacingTiny: 2
    readonly property int spacingSmall: 4
    readonly property int rowSpacing: 6
    readonly property int spacing: 8
    readonly property int spacingMedium: 12
    readonly property int spacingLarge: 16
    readonly property int spacingHuge: 24

    // Row and bar heights.
    readonly property real barHeight: scaled(48)
    readonly property real fieldHeight: scaled(48)
    readonly property real headerBarHeight: scaled(56)
    readonly property real queueRowHeight: scaled(60)
    readonly property real navBarHeight: scaled(64)
    readonly property real searchArtistRowHeight: scaled(196)
    readonly property real searchAlbumRowHeight: scaled(112)
}
