import QtQuick
import QtQuick.Controls
import Orvel

// The books of one Testament. Made to sit in a tab of the Bible home (no title
// bar of its own); a book opens its chapters.
Item {
    id: screen
    objectName: "bibleBookScreen"
    // False: the Old Testament (books 1 to 39); true: the New (40 and above).
    property bool newTestament: false
    readonly property alias books: bookList
    readonly property alias page: page
    // A book was opened (its fields: _id, name, abbr).
    signal bookOpened(var book)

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

    function openBook(row) {
        if (row >= 0 && row < bookList.count) {
            Navigator.show(Pages.BibleChapters, { book: bookList.rowMap(row) })
            screen.bookOpened(bookList.rowMap(row))
        }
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
