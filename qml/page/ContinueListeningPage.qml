pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// "继续收听" in full: every started item not yet heard to its end, the most
// recently heard first. A click resumes it where it stopped, in its album,
// presenter or Bible context; the row menu marks it heard.
Page {
    id: page
    objectName: "continueListeningPage"
    readonly property alias list: list
    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: "继续收听"
        onBackRequested: Navigator.back()
    }

    ContinueListening {
        id: items
        limit: 500
        onResumed: Navigator.show(Pages.Play)
    }

    Label {
        objectName: "continueEmpty"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: items.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "还没有听到一半的节目"
        color: Theme.dimText
    }

    Menu {
        id: rowMenu
        property int row: -1
        // The keyboard goes back to the list.
        onClosed: list.forceActiveFocus()
        MenuItem {
            objectName: "markPlayedItem"
            text: "标为已听"
            Accessible.name: text
            onTriggered: items.setPlayed(rowMenu.row, true)
        }
    }

    RowList {
        id: list
        objectName: "continueList"
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        clip: true
        reuseItems: true
        model: items
        Accessible.name: "继续收听"
        ScrollBar.vertical: ScrollBar {}
        delegate: ListeningRow {
            id: row
            width: ListView.view.width
            onPlayRequested: (index) => items.play(index)
            onMenuRequested: (x, y, byKeyboard) => {
                rowMenu.row = row.index
                rowMenu.popup(row, x, y)
                if (byKeyboard)
                    rowMenu.currentIndex = 0
            }
        }
    }
}
