pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvel

// The presenter grid: width ÷ 160 columns (at least one), 2 px between cells
// and around the grid. A failed list leaves the area blank.
Item {
    id: page
    objectName: "artistListPage"
    property CatalogList artists: null
    readonly property alias grid: grid

    StateView {
        anchors.fill: parent
        status: page.artists ? page.artists.status : CatalogList.Empty
        errorText: ""

        ResponsiveGrid {
            id: grid
            objectName: "artistGrid"
            anchors.fill: parent
            anchors.margins: 1
            measureWidth: page.width
            minimumCellWidth: 160
            model: page.artists
            ScrollBar.vertical: ScrollBar {}
            delegate: ArtistItem {
                width: grid.cellWidth
                height: grid.cellHeight
                // Half the 2 px gap on each side of the card.
                topInset: 1; bottomInset: 1; leftInset: 1; rightInset: 1
                padding: 5
                onOpenRequested: (row) => page.showArtistDetail(row)
            }
        }
    }

    function showArtistDetail(row) {
        if (page.artists)
            Navigator.show(Pages.ArtistDetail, { artist: page.artists.record(row) })
    }
}
