pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvel

// The category grid: width ÷ 160 columns (at least one), 4 px between cells
// and around the grid.
Item {
    id: page
    objectName: "albumCategoryPage"
    property CatalogList categories: null
    readonly property alias grid: grid

    StateView {
        anchors.fill: parent
        status: page.categories ? page.categories.status : CatalogList.Empty

        ResponsiveGrid {
            id: grid
            objectName: "albumCategoryGrid"
            // Half the gap here and half in each cell: 4 between, 4 around.
            anchors.fill: parent
            anchors.margins: 2
            measureWidth: page.width
            minimumCellWidth: 160
            model: page.categories
            ScrollBar.vertical: ScrollBar {}
            delegate: AlbumCategoryItem {
                width: grid.cellWidth
                height: grid.cellHeight
                // Half the 4 px gap on each side of the card.
                topInset: 2; bottomInset: 2; leftInset: 2; rightInset: 2
                padding: 6
                list: page.categories
                onOpenRequested: (row, from) => page.showAlbumCategoryDetail(row, from)
            }
        }
    }

    // A category's page over the current one; its picture flies from the cell.
    function showAlbumCategoryDetail(row, from) {
        if (!page.categories)
            return
        const fields = Object.assign({}, page.categories.rowMap(row))
        Navigator.show(Pages.AlbumCategoryDetail, { category: page.categories.record(row), heroFrom: from,
                                                   heroSource: fields["imageUrl"] || "" })
    }
}
