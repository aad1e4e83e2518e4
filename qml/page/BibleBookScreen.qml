import QtQuick
import QtQuick.Controls
import Orvel

// The books of one Testament. Made to sit in a tab of the Bible home (no title
// bar of its own); a book opens its chapters on the window's page stack.
Item {
    id: screen
    objectName: "bibleBookScreen"
    // False: the Old Testament (books 1 to 39); true: the New (40 and above).
    property bool newTestament: false
    // The page stack chapters open on; found above the screen when not given.
    property var stack: null
    readonly property alias books: bookList
    readonly property alias page: page

    CatalogList {
        id: bookList
        kind: CatalogList.BibleBooks
    }

    BibleBookPage {
        id: page
        anchors.fill: parent
        books: bookList
        onBookChosen: (row) => screen.openBook(row)
    }

    Component {
        id: chapterScreen
        BibleChapterScreen {}
    }

    // The screen may sit in a tab of a page on the stack, not on the stack itself.
    function pageStack() {
        if (screen.stack)
            return screen.stack
        for (let item = screen; item; item = item.parent) {
            if (item.StackView.view)
                return item.StackView.view
        }
        return null
    }

    function openBook(row) {
        const stack = pageStack()
        if (stack && row >= 0 && row < bookList.count)
            stack.push(chapterScreen, { book: bookList.rowMap(row) })
    }

    property bool completed: false
    // A host that sets the flag after the screen is made gets that Testament.
    onNewTestamentChanged: if (completed) bookList.fetch({ newFlag: screen.newTestament })
    Component.onCompleted: {
        completed = true
        bookList.fetch({ newFlag: screen.newTestament })
    }
    Component.onDestruction: bookList.close()
}
