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

    header: TitleBar {
        title: page.book.name !== undefined ? page.book.name : ""
        onBackRequested: page.backRequested()
        AppBarRecord {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 36
        }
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
                onChosen: (row) => page.chapterChosen(row)
            }
        }
    }
}
