import QtQuick
import QtQuick.Controls
import Orvel

// A chapter's verses, and the song list used only when an edition is chosen.
Item {
    id: screen
    objectName: "bibleVerseScreen"
    // The book's fields (_id, name, abbr) and the chapter's (ZBOOKID, ZCHAPTERID).
    property var book: ({})
    property var chapter: ({})
    // The verse to show when it opens (a search result, a reference); -1 none.
    property int verse: -1
    readonly property alias verses: verseList
    readonly property alias songs: songList
    readonly property alias page: page

    CatalogList {
        id: verseList
        kind: CatalogList.BibleVerses
    }
    // Nothing is asked of it until an edition is chosen.
    CatalogList {
        id: songList
        kind: CatalogList.Songs
    }

    BibleVersePage {
        id: page
        anchors.fill: parent
        book: screen.book
        chapter: screen.chapter
        verses: verseList
        songs: songList
        focusVerse: screen.verse
    }

    Component.onCompleted: verseList.fetch({ bookId: screen.book._id, chapterId: screen.chapter.ZCHAPTERID })
    Component.onDestruction: {
        // A song list still loading goes nowhere: no play page opens after leaving.
        songList.close()
        verseList.close()
    }
}
