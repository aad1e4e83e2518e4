import QtQuick
import QtQuick.Controls
import Orvel

// A book's chapters; a chapter opens its verse page on the same stack.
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
        onBackRequested: if (screen.StackView.view) screen.StackView.view.pop()
        onChapterChosen: (row) => screen.openChapter(row)
    }

    Component {
        id: verseScreen
        BibleVerseScreen {}
    }

    function openChapter(row) {
        if (screen.StackView.view && row >= 0 && row < chapterList.count)
            screen.StackView.view.push(verseScreen, { book: screen.book, chapter: chapterList.rowMap(row) })
    }

    Component.onCompleted: chapterList.fetch({ bookId: screen.book._id })
    Component.onDestruction: chapterList.close()
}
