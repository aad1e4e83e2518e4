pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The result: "节目" with a row of presenters, then "专辑" with a row of
// albums, each in the reply's order. Both rows stay even when empty.
Flickable {
    id: list
    property var results: null
    readonly property alias artistRow: artistRow
    readonly property alias albumRow: albumRow
    contentHeight: column.implicitHeight + 24
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    component SectionTitle: Label {
        Layout.leftMargin: 16
        Layout.topMargin: 16
        font.pixelSize: Theme.textSection
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ColumnLayout {
        id: column
        width: list.width
        spacing: 8

        // buildSectionTitle
        SectionTitle { text: "节目" }

        // buildArtistSection
        RowList {
            id: artistRow
            objectName: "searchArtistRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.searchArtistRowHeight
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            reuseItems: true
            model: list.results ? list.results.artists : null
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: SearchArtistCard {
                results: list.results
                onOpenRequested: (row) => list.openArtist(row)
            }
        }

        SectionTitle { text: "专辑" }

        // buildAlbmSection
        RowList {
            id: albumRow
            objectName: "searchAlbumRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.searchAlbumRowHeight
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            reuseItems: true
            model: list.results ? list.results.albums : null
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: SearchAlbumCard {
                onOpenRequested: (row) => list.openAlbum(row)
            }
        }
    }

    // A presenter opens as its cell does anywhere: its page, with the whole record.
    function openArtist(row) {
        const artist = list.results ? list.results.artistRecord(row) : null
        if (artist)
            Navigator.show(Pages.ArtistDetail, { artist: artist })
    }

    // The album opens without a category.
    function openAlbum(row) {
        const album = list.results ? list.results.albumRecord(row) : null
        if (album)
            Navigator.show(Pages.AlbumDetail, { album: album, category: null })
    }
}
