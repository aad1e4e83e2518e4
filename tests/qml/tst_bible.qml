import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The Bible screens over the shipped Bible files: the Testament split, the
// grids, heading rows, the edition choice and its hand-off to the play page,
// the reader's text size and copying a verse.
TestCase {
    id: test
    name: "Bible"
    when: windowShown
    visible: true
    // Room for the widest screenshot.
    width: 1280
    height: 800

    readonly property var genesis: ({ _id: 1, name: "创世记", abbr: "创" })

    Component {
        id: stackComponent
        PageStack {}
    }
    Component {
        id: bookScreen
        BibleBookScreen {}
    }
    Component {
        id: chapterScreen
        BibleChapterScreen {}
    }
    Component {
        id: verseScreen
        BibleVerseScreen {}
    }
    Component {
        id: readerComponent
        BibleReader {}
    }
    Component {
        id: verseItem
        BibleVerseItem {}
    }
    // A book screen inside a tab-like holder, as the Bible home places it.
    Component {
        id: embeddedBooks
        Item {
            property alias screen: inner
            Item {
                anchors.fill: parent
                anchors.topMargin: 40
                BibleBookScreen { id: inner; anchors.fill: parent; newTestament: false }
            }
        }
    }

    function makeStack(width, height) {
        return createTemporaryObject(stackComponent, test, { width: width || test.width, height: height || test.height })
    }
    function open(stack, component, properties) {
        stack.push(component, properties, StackView.Immediate)
        tryVerify(() => stack.currentItem && stack.currentItem.visible, 3000)
        return stack.currentItem
    }
    function openVerses(stack, book, chapterId) {
        const screen = open(stack, verseScreen, { book: book, chapter: { ZBOOKID: book._id, ZCHAPTERID: chapterId } })
        tryCompare(screen.verses, "status", CatalogList.Loaded, 10000)
        return screen
    }

    function cleanup() {
        testHelper.stopPlayback()
    }

    function test_testaments_data() {
        return [
            { tag: "旧约", newTestament: false, count: 39, first: 1, last: 39, firstName: "创世记" },
            { tag: "新约", newTestament: true, count: 27, first: 40, last: 66, firstName: "马太福音" },
        ]
    }
    function test_testaments(data) {
        const stack = makeStack(600, 600)
        const screen = open(stack, bookScreen, { newTestament: data.newTestament })
        tryCompare(screen.books, "status", CatalogList.Loaded, 10000)
        compare(screen.books.count, data.count)
        compare(screen.books.rowMap(0)._id, data.first)
        compare(screen.books.rowMap(data.count - 1)._id, data.last)
        const grid = screen.page.grid
        compare(grid.columns, 5)
        tryVerify(() => findChild(grid, "bibleBook0") !== null)
        const cell = findChild(grid, "bibleBook0")
        compare(cell.Accessible.name, data.firstName)
        compare(findChild(cell, "bookName").text, data.firstName)
        compare(findChild(cell, "bookAbbr").text, screen.books.rowMap(0).abbr)
    }

    // A tab host that sets the flag after making the screen gets that Testament.
    function test_flagSetLater() {
        const stack = makeStack()
        const screen = open(stack, bookScreen, {})
        tryCompare(screen.books, "count", 39, 10000)
        screen.newTestament = true
        tryCompare(screen.books, "count", 27, 10000)
        compare(screen.books.rowMap(0)._id, 40)
    }

    // Columns: the whole number of cell widths that fit, never fewer than one.
    function test_columns_data() {
        return [
            { tag: "600", width: 600, books: 5, chapters: 7 },
            { tag: "599", width: 599, books: 4, chapters: 7 },
            { tag: "1280", width: 1280, books: 10, chapters: 16 },
            { tag: "70", width: 70, books: 1, chapters: 1 },
        ]
    }
    function test_columns(data) {
        const stack = makeStack(data.width, 500)
        const books = open(stack, bookScreen, { newTestament: false })
        compare(books.page.grid.columns, data.books)
        const chapters = open(stack, chapterScreen, { book: genesis })
        compare(chapters.page.grid.columns, data.chapters)
    }

    // Book -> chapter -> verses by clicks, from a book screen that sits in a tab.
    function test_clickThrough() {
        const stack = makeStack()
        stack.push(embeddedBooks, {}, StackView.Immediate)
        const books = stack.currentItem.screen
        tryCompare(books.books, "status", CatalogList.Loaded, 10000)
        tryVerify(() => findChild(books.page.grid, "bibleBook0") !== null)
        mouseClick(findChild(books.page.grid, "bibleBook0"))
        tryCompare(stack, "depth", 2)
        const chapters = stack.currentItem
        compare(chapters.objectName, "bibleChapterScreen")
        compare(findChild(chapters, "titleText").text, "创世记")
        tryCompare(chapters.chapters, "status", CatalogList.Loaded, 10000)
        compare(chapters.chapters.count, 50)
        tryVerify(() => findChild(chapters.page.grid, "bibleChapter2") !== null)
        const third = findChild(chapters.page.grid, "bibleChapter2")
        compare(findChild(third, "chapterNumber").text, "3")
        compare(third.Accessible.name, "3")
        // The keyboard opens it as well.
        third.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryCompare(stack, "depth", 3)
        const verses = stack.currentItem
        compare(verses.objectName, "bibleVerseScreen")
        compare(findChild(verses, "titleText").text, "创世记 3")
        tryCompare(verses.verses, "status", CatalogList.Loaded, 10000)
        compare(verses.verses.count, 24)
        const row = findChild(verses.page.listView, "bibleVerse0")
        verify(row.Accessible.name.startsWith("1 "), row.Accessible.name)
        verify(!row.textItem.font.bold)
        compare(row.textItem.font.wordSpacing, 2)
        // Back to the chapters.
        tryCompare(stack, "busy", false)
        mouseClick(findChild(verses, "backButton"))
        tryCompare(stack, "depth", 2)
    }

    // The keyboard alone: Tab reaches a grid once, the arrows move between
    // cells, Enter and Space open the current one.
    function test_keysOnly() {
        const stack = makeStack()
        stack.push(embeddedBooks, {}, StackView.Immediate)
        const books = stack.currentItem.screen
        tryCompare(books.books, "status", CatalogList.Loaded, 10000)
        const grid = books.page.grid
        tryVerify(() => findChild(grid, "bibleBook1") !== null)
        grid.forceActiveFocus(Qt.TabFocusReason)
        compare(test.Window.activeFocusItem, findChild(grid, "bibleBook0"))
        keyClick(Qt.Key_Right)
        compare(test.Window.activeFocusItem, findChild(grid, "bibleBook1"))
        keyClick(Qt.Key_Return)
        tryCompare(stack, "depth", 2)
        const chapters = stack.currentItem
        tryCompare(chapters.chapters, "status", CatalogList.Loaded, 10000)
        tryCompare(stack, "busy", false)
        tryVerify(() => findChild(chapters.page.grid, "bibleChapter2") !== null)
        findChild(chapters, "backButton").forceActiveFocus(Qt.TabFocusReason)
        const stops = []
        for (let i = 0; i < 4 && !test.Window.activeFocusItem.objectName.startsWith("bibleChapter"); ++i) {
            keyClick(Qt.Key_Tab)
            stops.push(test.Window.activeFocusItem.objectName)
        }
        compare(test.Window.activeFocusItem.objectName, "bibleChapter0", stops.join(","))
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Space)
        tryCompare(stack, "depth", 3)
        compare(findChild(stack.currentItem, "titleText").text, findChild(chapters, "titleText").text + " 3")
    }

    // A psalm's title row: no number, a leading space, bold.
    function test_headingRow() {
        const stack = makeStack()
        const screen = openVerses(stack, { _id: 19, name: "诗篇", abbr: "诗" }, 3)
        compare(screen.verses.rowMap(0).verse, "0")
        tryVerify(() => findChild(screen.page.listView, "bibleVerse1") !== null)
        const heading = findChild(screen.page.listView, "bibleVerse0")
        const con = screen.verses.rowMap(0).con
        compare(heading.textItem.text, " " + con)
        verify(heading.textItem.font.bold)
        const first = findChild(screen.page.listView, "bibleVerse1")
        compare(first.textItem.text, "1 " + screen.verses.rowMap(1).con)
        verify(!first.textItem.font.bold)
    }

    // The second language goes on its own line, only when present.
    function test_secondLanguage_data() {
        return [
            { tag: "with conEsv", verse: "1", con: "起初，神创造天地。", conEsv: "In the beginning.",
              text: "1 起初，神创造天地。\nIn the beginning." },
            { tag: "without", verse: "2", con: "地是空虚混沌。", conEsv: undefined, text: "2 地是空虚混沌。" },
            { tag: "heading with conEsv", verse: "0", con: "大卫的诗", conEsv: "A Psalm of David.",
              text: " 大卫的诗\nA Psalm of David." },
        ]
    }
    function test_secondLanguage(data) {
        const item = createTemporaryObject(verseItem, test, { index: 0, verse: data.verse, con: data.con,
                                                             conEsv: data.conEsv, width: 400 })
        compare(item.textItem.text, data.text)
        compare(item.textItem.lineCount >= (data.conEsv ? 2 : 1), true)
        compare(item.Accessible.name, data.text.split("\n")[0])
    }

    function test_editionMenu() {
        const stack = makeStack()
        const screen = openVerses(stack, genesis, 3)
        const button = findChild(screen, "editionButton")
        compare(button.Accessible.name, "选择音频版本")
        mouseClick(button)
        const menu = screen.page.editionMenu
        tryCompare(menu, "opened", true)
        compare(menu.count, 3)
        compare([menu.itemAt(0).text, menu.itemAt(1).text, menu.itemAt(2).text],
                ["汉语和合本-Delmar版", "ESV英文", "戏剧圣经"])
        // Dismissing it does nothing.
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "visible", false)
        compare(stack.depth, 1)
        compare(screen.songs.status, CatalogList.Empty)
    }

    // Each label sends its book type with the book and chapter; the hand-off
    // fills the queue with the whole book in that edition, at the chapter.
    function test_editionChoice_data() {
        return [
            { tag: "Delmar", index: 0, album: 50001, category: 505, song: 5001003, path: "/Bibles/DLM1/" },
            { tag: "ESV", index: 1, album: 60001, category: 506, song: 6001003, path: "/Bibles/ESV/" },
            { tag: "drama", index: 2, album: 80001, category: 508, song: 8001003, path: "/Bibles/XinYiBen/" },
        ]
    }
    function test_editionChoice(data) {
        const stack = makeStack()
        const screen = openVerses(stack, genesis, 3)
        const spy = createTemporaryObject(spyComponent, test, { target: screen.songs, signalName: "statusChanged" })
        const loading = findChild(screen, "songLoadingIndicator")
        const menu = screen.page.editionMenu
        menu.open()
        tryCompare(menu, "opened", true)
        mouseClick(menu.itemAt(data.index))
        tryVerify(() => stack.currentItem.objectName === "playPage", 10000)
        // The indicator turned while loading, and rests again after the hand-off.
        tryCompare(screen.songs, "stateKind", "SongEmpty", 3000)
        verify(!loading.visible)
        compare(screen.songs.status, CatalogList.Empty)
        verify(spy.count >= 3)
        compare(SongModel.length, 50)
        compare(SongModel.currentIndex, 2)
        // The edition's own song, album and category: its book type was sent.
        compare(SongModel.currentSong.id, data.song)
        compare(SongModel.currentSong.bookId, 1)
        compare(SongModel.currentSong.chapterId, 3)
        verify(SongModel.currentSong.path.indexOf(data.path) > 0, SongModel.currentSong.path)
        compare(Records.albumFields(SongModel.currentAlbum).id, data.album)
        compare(Records.albumFields(SongModel.currentAlbum).albumCategoryId, data.category)
        verify(SongModel.currentAlbumCategory)
        compare(stack.currentItem.playOnOpen, true)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // Two choices in a row: two hand-offs, two play pages; back leaves the verses as they were.
    function test_twoChoicesOpenPlayPageTwice() {
        const stack = makeStack()
        const screen = openVerses(stack, genesis, 1)
        let pushes = 0
        const counter = function() { if (stack.currentItem && stack.currentItem.objectName === "playPage") ++pushes }
        stack.currentItemChanged.connect(counter)
        screen.page.showMenuSelection("ESV英文")
        tryCompare(stack, "depth", 2, 10000)
        compare(SongModel.currentIndex, 0)
        stack.pop(StackView.Immediate)
        compare(stack.currentItem, screen)
        tryCompare(screen.songs, "stateKind", "SongEmpty", 3000)
        screen.page.showMenuSelection("汉语和合本-Delmar版")
        tryCompare(stack, "depth", 2, 10000)
        compare(pushes, 2)
        compare(SongModel.currentSong.id, 5001001)
        stack.currentItemChanged.disconnect(counter)
    }

    // Leaving while the song list loads opens nothing afterwards.
    function test_leavingDropsTheHandOff() {
        const stack = makeStack()
        open(stack, chapterScreen, { book: genesis })
        const screen = openVerses(stack, genesis, 2)
        screen.page.showMenuSelection("戏剧圣经")
        stack.pop(StackView.Immediate)
        wait(400)
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, "bibleChapterScreen")
    }

    // The size follows the buttons and the keys, stays within its limits, and
    // a new reader (as after a restart) starts from the stored size.
    function test_textSize() {
        const stack = makeStack()
        const screen = openVerses(stack, genesis, 1)
        const reader = screen.page.reader
        reader.textSize = 16
        tryVerify(() => findChild(screen.page.listView, "bibleVerse0") !== null)
        const row = findChild(screen.page.listView, "bibleVerse0")
        compare(row.textItem.font.pixelSize, 16)
        mouseClick(findChild(screen, "largerTextButton"))
        compare(reader.textSize, 18)
        compare(row.textItem.font.pixelSize, 18)
        keyClick(Qt.Key_Equal, Qt.ControlModifier)
        compare(reader.textSize, 20)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        mouseClick(findChild(screen, "smallerTextButton"))
        compare(reader.textSize, 14)
        const again = createTemporaryObject(readerComponent, test)
        compare(again.textSize, 14)

        reader.textSize = 1000
        compare(reader.textSize, reader.maximumTextSize)
        verify(!findChild(screen, "largerTextButton").enabled)
        reader.textSize = 0
        compare(reader.textSize, reader.minimumTextSize)
        verify(!findChild(screen, "smallerTextButton").enabled)
        reader.textSize = 16
    }

    function test_copy() {
        const stack = makeStack()
        const screen = openVerses(stack, genesis, 1)
        tryVerify(() => findChild(screen.page.listView, "bibleVerse2") !== null)
        const row = findChild(screen.page.listView, "bibleVerse2")
        const con = screen.verses.rowMap(2).con
        const menu = screen.page.verseMenu

        // The context menu: the verse with its reference.
        mouseClick(row.textItem, 20, 5, Qt.RightButton)
        tryCompare(menu, "opened", true)
        mouseClick(findChild(menu.contentItem, "copyVerseWithReference") || menu.itemAt(1))
        tryCompare(menu, "visible", false)
        compare(testHelper.clipboardText(), con + "（创世记 1:3）")

        // Plain copy of the whole verse, then of a selection only.
        mouseClick(row.textItem, 20, 5, Qt.RightButton)
        tryCompare(menu, "opened", true)
        mouseClick(menu.itemAt(0))
        tryCompare(menu, "visible", false)
        compare(testHelper.clipboardText(), con)
        row.textItem.select(0, 5)
        mouseClick(row.textItem, 20, 5, Qt.RightButton)
        tryCompare(menu, "opened", true)
        mouseClick(menu.itemAt(0))
        compare(testHelper.clipboardText(), row.textItem.text.substring(0, 5))

        // The text selects by mouse and copies with the keyboard.
        verify(row.textItem.selectByMouse)
        row.textItem.forceActiveFocus()
        row.textItem.select(2, 9)
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(testHelper.clipboardText(), row.textItem.text.substring(2, 9))

        // Shift+F10 on a focused verse opens its menu.
        row.textItem.deselect()
        keyClick(Qt.Key_F10, Qt.ShiftModifier)
        tryCompare(menu, "opened", true)
        compare(screen.page.menuRow, 2)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "visible", false)
    }

    // A psalm with its title row, and a verse's context menu, at a wide and a
    // narrow window (run under Xvfb with ORVEL_SCREENSHOT_DIR set).
    function test_zz_screenshots() {
        const dir = testHelper.screenshotDir()
        if (dir === "")
            skip("ORVEL_SCREENSHOT_DIR is not set")
        for (const size of [[1280, 800], [420, 760]]) {
            const stack = makeStack(size[0], size[1])
            const screen = openVerses(stack, { _id: 19, name: "诗篇", abbr: "诗" }, 3)
            tryVerify(() => findChild(screen.page.listView, "bibleVerse1") !== null)
            wait(300)
            const row = findChild(screen.page.listView, "bibleVerse1")
            mouseClick(row.textItem, 60, 8, Qt.RightButton)
            tryCompare(screen.page.verseMenu, "opened", true)
            wait(300)
            grabImage(stack).save(dir + "/bible-psalm-menu-" + size[0] + "x" + size[1] + ".png")
            screen.page.verseMenu.close()
            stack.destroy()
        }
    }
}
