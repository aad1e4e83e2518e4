pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvel

// The book grid: as many 120 px columns as fit, each book a card with its
// short name in a circle and its name below.
Item {
    id: page
    objectName: "bibleBookPage"
    property CatalogList books: null
    readonly property alias grid: grid
    signal bookChosen(int row)

    StateView {
        anchors.fill: parent
        status: page.books ? page.books.status : CatalogList.Empty
        empty: !page.books || page.books.count === 0

        ResponsiveGrid {
            id: grid
            objectName: "bibleBookGrid"
            anchors.fill: parent
            minimumCellWidth: 120
            model: page.books
            ScrollBar.vertical: ScrollBar {}
            delegate: BibleBookItem {
                width: grid.cellWidth
                height: grid.cellHeight
                inset: grid.spacing / 2
                onChosen: (row) => page.bookChosen(row)
            }
        }
    }
}
