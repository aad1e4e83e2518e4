import QtQuick
import Orvel

// A presenter's or album's page list for "关注": once loaded it counts as
// seen (nothing in it is new any more), and the episode an announcement
// named becomes the current row, in view.
Item {
    id: watch
    visible: false
    // The page's record (opaque), its list, and the view that shows it.
    property var record: null
    property CatalogList list: null
    property ListView view: null
    // The announced episode's key ("" for none); used once.
    property string focusEpisode: ""

    Connections {
        target: watch.list
        function onStatusChanged() {
            // After the page's own handlers (a short-name page learns its record there).
            if (watch.list.status === CatalogList.Loaded)
                shownLater.start()
        }
    }
    Timer {
        id: shownLater
        interval: 0
        onTriggered: watch.listShown()
    }

    function listShown() {
        Follows.seen(watch.record, watch.list)
        const row = Follows.rowOfEpisode(watch.list, watch.focusEpisode)
        watch.focusEpisode = ""
        if (row >= 0 && watch.view) {
            watch.view.positionViewAtIndex(row, ListView.Center)
            watch.view.currentIndex = row
        }
    }
}
