import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The Bible tab's search field over the shipped verse file: typing finds
// verses, a result opens its chapter at the verse and lights it; a reference
// goes there from the keyboard alone.
TestCase {
    id: test
    name: "BibleSearch"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: stackComponent
        PageStack {}
    }
    Component {
        id: bibleTab
        BibleBookEmbbedHomePage {}
    }

    function openTab() {
        const stack = createTemporaryObject(stackComponent, test, { width: test.width, height: test.height })
        stack.push(bibleTab, {}, StackView.Immediate)
        tryVerify(() => stack.currentItem && stack.currentItem.visible, 3000)
        return stack
    }

    // The verse page open at `verse`: its row found, in view and lit.
    function verifyOpenedAt(stack, title, verse) {
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        const screen = stack.currentItem
        compare(screen.objectName, "bibleVerseScreen")
        compare(findChild(screen, "titleText").text, title)
        tryCompare(screen.verses, "status", CatalogList.Loaded, 10000)
        const locator = screen.page.locator
        tryVerify(() => locator.row >= 0, 5000)
        compare(Number(screen.verses.rowMap(locator.row).verse), verse)
        verify(locator.lit)
        const view = screen.page.listView
        const item = view.itemAtIndex(locator.row)
        verify(item !== null)
        verify(item.y >= view.contentY && item.y + item.height <= view.contentY + view.height,
               "verse row out of view: " + item.y + " in " + view.contentY + "+" + view.height)
        return screen
    }

    // Puts a term in the field and waits for its answer (after the typing pause).
    function searchFor(panel, term) {
        panel.field.text = term
        tryCompare(panel.search, "query", term, 5000)
        tryCompare(panel.search, "status", BibleSearch.Done, 60000)
    }

    function test_typeAndPressAResult() {
        const stack = openTab()
        const tab = stack.currentItem
        const panel = tab.search
        const field = panel.field
        compare(field.Accessible.name, "搜索经文")
        verify(!findChild(tab, "bibleSearchResults").visible)
        // The index is not opened before a term is typed.
        compare(panel.search.status, BibleSearch.Idle)

        mouseClick(field)
        verify(field.activeFocus)
        for (const c of "light")
            keyClick(c)
        tryCompare(panel.search, "status", BibleSearch.Done, 60000)
        verify(findChild(tab, "bibleSearchResults").visible)
        verify(panel.search.count > 200)
        tryCompare(findChild(tab, "bibleSearchCount"), "text", "共 " + panel.search.count + " 节")
        tryVerify(() => panel.results.itemAtIndex(0) !== null)
        const first = panel.results.itemAtIndex(0)
        verify(first.Accessible.name.startsWith("创世记 1:3 "), first.Accessible.name)
        // The shipped verse file has English only, in the first line.
        verify(findChild(first, "verseText").text.indexOf(">light<") > 0)

        mouseClick(first)
        verifyOpenedAt(stack, "创世记 1", 3)
        // The book it came from is the one "本书" searches.
        compare(panel.currentBook._id, 1)
        stack.pop(StackView.Immediate)

        const bookScope = findChild(tab, "bibleSearchScope" + BibleSearch.Book)
        verify(bookScope.enabled)
        compare(bookScope.Accessible.name, "范围：本书（创世记）")
        mouseClick(bookScope)
        compare(panel.search.scope, BibleSearch.Book)
        tryCompare(panel.search, "status", BibleSearch.Done, 60000)
        for (let row = 0; row < panel.search.count; ++row)
            compare(panel.search.place(row).book._id, 1)
    }

    function test_referenceByKeyboard() {
        const stack = openTab()
        const tab = stack.currentItem
        const panel = tab.search
        tab.focusSearch()
        verify(panel.field.activeFocus)

        // A reference past the end of its book is said, and goes nowhere.
        searchFor(panel, "创51")
        tryVerify(() => panel.results.itemAtIndex(0) !== null)
        compare(panel.results.itemAtIndex(0).Accessible.name, "创世记只有 50 章")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Down)
        verify(panel.results.activeFocus)
        keyClick(Qt.Key_Return)
        wait(0)
        compare(stack.depth, 1)

        // Up from the first row goes back to the field; Enter there takes the offer.
        keyClick(Qt.Key_Up)
        verify(panel.field.activeFocus)
        // Enter before the answer has come opens the offer once it comes.
        panel.field.text = "约3:16"
        keyClick(Qt.Key_Return)
        verifyOpenedAt(stack, "约翰福音 3", 16)
        stack.pop(StackView.Immediate)

        // Down to the list, arrows, Enter opens the row chosen.
        panel.field.forceActiveFocus()
        searchFor(panel, "darkness")
        verify(panel.search.count >= 2)
        keyClick(Qt.Key_Down)
        verify(panel.results.activeFocus)
        compare(panel.results.currentIndex, 0)
        keyClick(Qt.Key_Down)
        compare(panel.results.currentIndex, 1)
        const place = panel.search.place(1)
        keyClick(Qt.Key_Return)
        verifyOpenedAt(stack, place.book.name + " " + place.chapter.ZCHAPTERID, place.verse)

        // Escape empties the field and hides the results.
        stack.pop(StackView.Immediate)
        panel.field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(panel.field.text, "")
        verify(!findChild(tab, "bibleSearchResults").visible)
    }
}
