import QtQuick
import QtQuick.Controls
import Orvel

// A book's chapters; a chapter opens its verse page.
Item {
    id: screen
    objectName: "bibleChapterScreen"
    // The book's fields: _id, name, abbr.
    property var book: ({})
    readonly property alias chapters: chapterList
    readonly property alias page: page

    CatalogList {
        id: chapterList
        kind: CatalogList.BibleChapters
    }

    BibleChapterPage {
        id: page
        anchors.fill: parent
        book: screen.book
        chapters: chapterList
        onBackRequested: Navigator.back()
        onChapterChosen: (row) => screen.openChapter(row)
    }

    function openChapter(row) {
        if (row >= 0 && row < chapterList.count)
            Navigator.show(Pages.BibleVerses, { book: screen.book, chapter: chapterList.rowMap(row) })
    }

    Component.onCompleted: chapterList.fetch({ bookId: screen.book._id })
    Component.onDestruction: chapterList.close()
}
