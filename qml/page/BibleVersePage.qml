pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// A chapter's text, Chinese with the English beneath, and its audio in the
// edition the reader picks. The text size is the reader's and is kept.
Page {
    id: page
    objectName: "bibleVersePage"
    property var book: ({})
    property var chapter: ({})
    property CatalogList verses: null
    // The verse screen's song list; it only ever receives edition requests.
    property CatalogList songs: null
    // The verse to bring into view and light up when the chapter opens; -1 none.
    property int focusVerse: -1
    readonly property alias locator: locator
    readonly property alias listView: verseView
    readonly property alias reader: reader
    readonly property alias editionMenu: editionMenu
    readonly property alias verseMenu: verseMenu
    // The menu's labels, in order; the third is the drama edition.
    readonly property var editions: ["汉语和合本-Delmar版", "ESV英文", "戏剧圣经"]
    readonly property string bookName: book.name !== undefined ? book.name : ""
    readonly property string chapterNumber: chapter.ZCHAPTERID !== undefined ? String(chapter.ZCHAPTERID) : ""

    background: Rectangle { color: Theme.page }

    BibleReader { id: reader }
    VerseLocator {
        id: locator
        view: verseView
        verses: page.verses
        verse: page.focusVerse
    }

    header: TitleBar {
        title: page.bookName + " " + page.chapterNumber
        onBackRequested: Navigator.back()

        IconButton {
            objectName: "smallerTextButton"
            glyph: "text_decrease"
            name: "缩小字号"
            enabled: reader.textSize > reader.minimumTextSize
            onClicked: reader.smaller()
        }
        IconButton {
            objectName: "largerTextButton"
            glyph: "text_increase"
            name: "放大字号"
            enabled: reader.textSize < reader.maximumTextSize
            onClicked: reader.larger()
        }
        AppBarRecord {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 36
        }
        // Turns while the chosen edition's songs load.
        BusyIndicator {
            objectName: "songLoadingIndicator"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: 36
            height: 36
            running: page.songs !== null && page.songs.status === CatalogList.Loading
            visible: running
            Accessible.name: "音频加载中"
        }
        IconButton {
            id: editionButton
            objectName: "editionButton"
            glyph: "audiotrack"
            name: "选择音频版本"
            onClicked: editionMenu.open()

            Menu {
                id: editionMenu
                objectName: "editionMenu"
                // Dark wherever the page is shown, lifted off its surface.
                Material.theme: Material.Dark
                Material.background: Theme.menu
                y: editionButton.height
                x: editionButton.width - width
                Repeater {
                    model: page.editions
                    MenuItem {
                        required property string modelData
                        required property int index
                        objectName: "edition" + index
                        text: modelData
                        Accessible.name: modelData
                        Accessible.onPressAction: triggered()
                        onTriggered: page.showMenuSelection(modelData)
                    }
                }
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: page.visible
        onActivated: reader.larger()
    }
    Shortcut {
        sequences: ["Ctrl+-"]
        enabled: page.visible
        onActivated: reader.smaller()
    }

    StateView {
        anchors.fill: parent
        status: page.verses ? page.verses.status : CatalogList.Empty
        empty: !page.verses || page.verses.count === 0
        // A chapter that cannot be read leaves the page empty.
        errorText: ""

        ListView {
            id: verseView
            objectName: "bibleVerseList"
            anchors.fill: parent
            // A reading column: long lines are hard to follow on a wide window.
            readonly property real columnWidth: Math.min(width - 16, Math.max(720, Theme.scaled(reader.textSize) * 46))
            topMargin: 8
            bottomMargin: 8
            spacing: 2
            clip: true
            reuseItems: true
            model: page.verses
            ScrollBar.vertical: ScrollBar {}
            delegate: BibleVerseItem {
                width: verseView.columnWidth
                x: (verseView.width - width) / 2
                textSize: reader.textSize
                onMenuRequested: (row, item, x, y) => page.openVerseMenu(row, item, x, y)
            }
        }
    }

    // The verse a context menu was opened on.
    property int menuRow: -1
    property var menuItem: null
    Menu {
        id: verseMenu
        objectName: "verseMenu"
        Material.theme: Material.Dark
        Material.background: Theme.menu
        MenuItem {
            objectName: "copyVerse"
            text: "复制"
            Accessible.name: text
            Accessible.onPressAction: triggered()
            onTriggered: page.copyVerse(page.menuRow, false)
        }
        MenuItem {
            objectName: "copyVerseWithReference"
            text: "复制经文和出处"
            Accessible.name: text
            Accessible.onPressAction: triggered()
            onTriggered: page.copyVerse(page.menuRow, true)
        }
    }

    function openVerseMenu(row, item, x, y) {
        page.menuRow = row
        page.menuItem = item
        verseMenu.popup(item, x, y)
    }

    // A verse's fields as a plain object.
    function verseAt(row) {
        return Object.assign({}, page.verses.rowMap(row))
    }

    // "创世记 1:3"; a heading row has no verse number: "创世记 1".
    function reference(row) {
        const number = Number(page.verseAt(row).verse)
        return page.bookName + " " + page.chapterNumber + (number > 0 ? ":" + number : "")
    }

    // The row's selection when it has one, else the whole verse; with its
    // reference after the Chinese text when asked.
    function verseText(row, withReference) {
        const verse = page.verseAt(row)
        if (!withReference && page.menuItem && page.menuItem.selectedText !== "" && page.menuRow === row)
            return page.menuItem.selectedText
        let text = verse.con !== undefined ? verse.con : ""
        if (withReference)
            text += "（" + page.reference(row) + "）"
        if (verse.conEsv !== undefined && verse.conEsv !== null && verse.conEsv !== "")
            text += "\n" + verse.conEsv
        return text
    }

    function copyVerse(row, withReference) {
        if (!page.verses || row < 0 || row >= page.verses.count)
            return
        reader.copy(page.verseText(row, withReference))
    }

    // The edition choice: ESV is book type 6, the drama edition 8, any other label 5.
    function showMenuSelection(label) {
        reader.log(label)
        const bookType = label === "ESV英文" ? 6 : label === "戏剧圣经" ? 8 : 5
        if (page.songs)
            page.songs.fetch({ bookType: bookType, bookId: page.book._id, chapterId: page.chapter.ZCHAPTERID })
    }

    // Each hand-off fills the queue with the whole book in that edition, at
    // this chapter, and opens the play page playing.
    function showSongPlayPage() {
        SongModel.playFrom(page.songs, page.songs.songIndex)
        SongModel.setAlbumContext(page.songs.album, page.songs.category)
        Navigator.open("/play")
        reader.log("showSongPlayPage")
    }

    Connections {
        target: page.songs
        function onStatusChanged() {
            if (page.songs.stateKind === "BibleSongPlayed")
                page.showSongPlayPage()
        }
    }
}
