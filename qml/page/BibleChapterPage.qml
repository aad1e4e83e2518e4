pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvel

// A book's chapter grid under the book's name: as many 80 px columns as fit.
Page {
    id: page
    objectName: "bibleChapterPage"
    property var book: ({})
    property CatalogList chapters: null
    readonly property alias grid: grid
    signal backRequested()
    signal chapterChosen(int row)

    background: Rectangle { color: Theme.page }

    // "下载全部": the whole book in the edition chosen (its song list comes
    // with a chapter's hand-off, asked for the first chapter).
    CatalogList {
        id: bookSongs
        kind: CatalogList.Songs
    }
    Connections {
        target: bookSongs
        function onStatusChanged() {
            if (bookSongs.stateKind !== "BibleSongPlayed")
                return
            downloadAll.album = bookSongs.album
            downloadAll.category = bookSongs.category
            downloadAll.ask()
        }
    }
    Component.onDestruction: bookSongs.close()

    header: TitleBar {
        title: page.book.name !== undefined ? page.book.name : ""
        onBackRequested: page.backRequested()
        DownloadAllButton {
            id: downloadAll
            iconColor: Theme.text
            visible: page.chapters !== null && page.chapters.count > 0
            list: bookSongs
            // The reader's editions, as its book type: 5, 6, 8.
            choices: ["汉语和合本-Delmar版", "ESV英文", "戏剧圣经"]
            onChoiceMade: (index) => bookSongs.fetch({ bookType: [5, 6, 8][index], bookId: page.book._id,
                                                       chapterId: page.chapters.rowMap(0).ZCHAPTERID })
        }
        AppBarRecord {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 36
        }
    }

    // Each chapter as it was last heard, in whichever edition.
    ListeningStates {
        id: chapterStates
        rows: page.chapters
    }

    StateView {
        anchors.fill: parent
        status: page.chapters ? page.chapters.status : CatalogList.Empty
        empty: !page.chapters || page.chapters.count === 0

        ResponsiveGrid {
            id: grid
            objectName: "bibleChapterGrid"
            anchors.fill: parent
            minimumCellWidth: 80
            model: page.chapters
            ScrollBar.vertical: ScrollBar {}
            delegate: BibleChapterItem {
                width: grid.cellWidth
                height: grid.cellHeight
                inset: grid.spacing / 2
                bookName: page.book.name !== undefined ? page.book.name : ""
                states: chapterStates
                onChosen: (row) => page.chapterChosen(row)
            }
        }
    }
}
