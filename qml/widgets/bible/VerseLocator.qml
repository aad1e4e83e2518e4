import QtQuick
import Orvel

// Brings one verse of a chapter's list into view once the verses have loaded
// and lights it up for a moment, so the eye finds where a search or a
// reference led. The light is drawn over the list's content, not by the rows,
// so reused rows never carry it.
Item {
    id: locator
    property ListView view: null
    property CatalogList verses: null
    // The verse number to show; 0 is a chapter's heading row, -1 none.
    property int verse: -1
    // The row it was found at, -1 until then.
    property int row: -1
    readonly property bool lit: light.running

    function rowOf(number) {
        if (!locator.verses)
            return -1
        for (let r = 0; r < locator.verses.count; ++r) {
            if (Number(locator.verses.rowMap(r).verse) === number)
                return r
        }
        return -1
    }

    function locate() {
        if (locator.verse < 0 || locator.row >= 0 || !locator.view || !locator.verses
                || locator.verses.status !== CatalogList.Loaded)
            return
        const found = locator.rowOf(locator.verse)
        if (found < 0 || found >= locator.view.count)
            return
        locator.row = found
        locator.view.positionViewAtIndex(found, ListView.Center)
        const item = locator.view.itemAtIndex(found)
        if (item) {
            glow.x = item.x
            glow.y = item.y
            glow.width = item.width
            glow.height = item.height
            light.restart()
        }
    }

    // Looks once the current change has settled: the list may take its rows
    // after the status says they are there.
    Timer {
        id: soon
        interval: 0
        onTriggered: locator.locate()
    }
    Connections {
        target: locator.verses
        function onStatusChanged() { soon.restart() }
    }
    Connections {
        target: locator.view
        function onCountChanged() { soon.restart() }
    }
    Component.onCompleted: soon.restart()

    Rectangle {
        id: glow
        objectName: "verseLight"
        parent: locator.view ? locator.view.contentItem : locator
        z: -1
        radius: 4
        color: Theme.warning
        opacity: 0
        Accessible.ignored: true
    }
    SequentialAnimation {
        id: light
        NumberAnimation { target: glow; property: "opacity"; to: 0.3; duration: 150 }
        PauseAnimation { duration: 1200 }
        NumberAnimation { target: glow; property: "opacity"; to: 0; duration: 600 }
    }
}
