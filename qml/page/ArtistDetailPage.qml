import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel
// Bound components break list headers and tab bodies on Qt 6.4: ids are reached
// from delegates unqualified.
// qmllint disable unqualified

// A presenter: the header with picture, name and buttons, then the songs.
Page {
    id: page
    objectName: "artistDetailPage"
    // The input artist; replaced once by the one a short-name lookup finds.
    property var artist: null
    property string artistShortName: ""
    property CatalogList songs: null
    property bool embedded: false
    property bool orderReversed: false
    property bool byShortName: artistShortName.length > 0
    readonly property var fields: Records.artistFields(artist)
    readonly property bool hasArtist: fields.id !== undefined
    readonly property int status: songs ? songs.status : CatalogList.Empty
    // Chosen once when the page opens: a redraw must not change the picture.
    readonly property string randomPicture: Records.randomAssetUrl()
    readonly property alias listView: songView
    readonly property alias headerBar: bar

    background: Rectangle { color: Theme.page }

    // The full header for a page with an artist; by short name, the plain bar
    // until a loaded list says who it is.
    readonly property bool fullHeader: hasArtist && (!byShortName || status === CatalogList.Loaded)

    Connections {
        target: page.songs
        function onStatusChanged() {
            if (page.songs.status === CatalogList.Loaded && page.songs.artist)
                page.artist = page.songs.artist
        }
    }

    // Helper for copying a row's text (no clipboard type in QML).
    TextEdit { id: clip; visible: false }
    function copyText(text) {
        clip.text = text
        clip.selectAll()
        clip.copy()
    }

    RowList {
        id: songView
        objectName: "artistSongList"
        anchors.fill: parent
        clip: true
        reuseItems: true
        spacing: 6
        boundsBehavior: Flickable.DragAndOvershootBounds
        // Empty until loaded; the header (and its states) needs a model.
        model: page.songs
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: songView.width
            Item { width: 1; height: bar.openHeight + 8 }
            Item {
                objectName: "songStateArea"
                width: parent.width
                height: page.status === CatalogList.Loaded ? 0 : 300
                BusyIndicator {
                    objectName: "loadingIndicator"
                    anchors.centerIn: parent
                    running: page.status === CatalogList.Loading
                    visible: running
                    Accessible.name: "加载中"
                }
                TextEdit {
                    objectName: "errorText"
                    anchors.centerIn: parent
                    visible: page.status === CatalogList.Error
                    text: "未获取到资源，请稍后再试"
                    color: Theme.error
                    font.pixelSize: Theme.textRow
                    readOnly: true
                    selectByMouse: true
                    Accessible.name: text
                    Accessible.role: Accessible.StaticText
                }
            }
        }
        footer: Item { width: 1; height: 88 }

        delegate: SongItem {
            id: row
            x: 8
            width: songView.width - 16
            list: page.songs
            artist: page.artist
            onTapped: (index) => page.showSongPlayPage(index)
            states: songStates
            menu: songMenu
        }
    }

    ListeningStates {
        id: songStates
        rows: page.songs
        artist: page.artist
    }
    SongRowMenu {
        id: songMenu
        states: songStates
        list: page.songs
        artist: page.artist
        copyable: true
        onCopyRequested: (target) => {
            const row = target as SongItem
            if (row)
                page.copyText(row.firstLine + "\n" + row.artistTime)
        }
    }

    CollapsingHeader {
        id: bar
        objectName: "artistHeader"
        width: parent.width
        flickable: songView
        plain: !page.fullHeader
        showBack: !page.embedded
        title: " " + (page.fields.name !== undefined ? page.fields.name : "")
        label: page.fields.name !== undefined ? page.fields.name : ""
        source: page.fields.artMedium !== undefined ? Records.imageUrl(page.fields.artMedium) : page.randomPicture
        blurDeviation: 10
        shade: 0.3
        // getTitlePadding: 2 on the left, 76 on the right.
        titleLeftMargin: 2
        titleRightMargin: 76
        onBackRequested: Navigator.back()

        leading: [Button {
            objectName: "pastChip"
            visible: page.fields.past !== undefined
            text: "专辑"
            flat: false
            padding: 6
            topInset: 0
            bottomInset: 0
            implicitHeight: 30
            font.pixelSize: Theme.textChip
            Material.background: Theme.chip
            Material.foreground: Theme.text
            Accessible.name: "专辑"
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: page.showPast()
        }, FollowButton {
            record: page.hasArtist ? page.artist : null
            shown: page.songs
        }]

        // From the right edge: order at 8, share at 40, chat at 80, download all at 120.
        Item {
            width: 120 + 32
            height: 36
            DownloadAllButton {
                x: parent.width - 120 - width
                width: 36; height: 36
                padding: 0
                iconColor: Theme.text
                iconSize: 20
                list: page.songs
                artist: page.artist
            }
            IconButton {
                objectName: "chatButton"
                visible: page.fields.cbox !== undefined
                x: parent.width - 80 - width
                width: 36; height: 36
                padding: 0
                glyph: "chat_bubble"
                iconColor: Theme.text
                iconSize: 20
                name: "聊天室"
                onClicked: MyApp.launchUrl(page.fields.cbox)
            }
            SharePopupMenuAndroid {
                objectName: "artistShareButton"
                x: parent.width - 40 - width
                width: 32; height: 36
                padding: 0
                iconColor: Theme.text
                onShareRequested: (sheet) => Records.shareArtistPage(sheet, page.artist)
            }
            IconButton {
                objectName: "orderButton"
                visible: page.fields.id !== 49
                x: parent.width - 8 - width
                width: 32; height: 36
                padding: 0
                glyph: "sort"
                iconColor: Theme.text
                iconSize: 20
                name: page.orderReversed ? "正序排列" : "倒序排列"
                onClicked: page.flipOrder()
            }
        }
    }

    Pane {
        objectName: "floatingRecord"
        visible: record.visible && !page.embedded
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        padding: 6
        Material.elevation: 4
        background: Rectangle { radius: width / 2; color: Theme.floatingShade }
        AppBarRecord { id: record; size: 48 }
    }

    function showPast() {
        Navigator.show(Pages.ArtistPast, { artist: page.artist })
    }

    function flipOrder() {
        page.orderReversed = !page.orderReversed
        if (page.songs)
            page.songs.fetch({ artist: page.artist, reversed: page.orderReversed })
    }

    // The queue becomes this list from the row on, from this artist; the play page plays it.
    function showSongPlayPage(row) {
        SongModel.playFrom(page.songs, row)
        SongModel.setArtistContext(page.artist)
        Navigator.open("/play")
    }

    Component.onCompleted: {
        if (!page.songs)
            return
        if (page.byShortName)
            page.songs.fetch({ artistShortName: page.artistShortName })
        else if (page.fields.id === 49)
            page.songs.fetch({ loadDp: true })
        else if (page.hasArtist)
            page.songs.fetch({ artist: page.artist })
    }
}
