import QtQuick
import Orvel

// Chooses the view for the search's status; a failure also shows the page's
// message bar "oops try again!" for 4 s.
Item {
    id: content
    property var results: null
    property MessageBar messageBar: null
    readonly property int status: results ? results.status : SearchResults.Empty
    // "initial", "loading" or "success": the view shown.
    readonly property string view: status === SearchResults.Loading ? "loading"
                                  : status === SearchResults.Loaded ? "success" : "initial"

    onStatusChanged: {
        if (status === SearchResults.Error && messageBar) {
            messageBar.hide()
            messageBar.show("oops try again!", 4000)
        }
    }

    SearchInitial {
        anchors.fill: parent
        visible: content.view === "initial"
    }
    SearchLoading {
        anchors.fill: parent
        visible: content.view === "loading"
        running: visible
    }
    Loader {
        anchors.fill: parent
        active: content.view === "success"
        // qmllint disable unqualified
        sourceComponent: SearchSuccess {
            results: content.results
        }
        // qmllint enable unqualified
    }
}
