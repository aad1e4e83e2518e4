import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The navigator: where each page goes, which stack it goes on, and Back.
TestCase {
    id: test
    name: "Navigator"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: stackComponent; PageStack { anchors.fill: parent } }
    // A page that refuses Back while `refusing` is set.
    Component {
        id: refusingPage
        Item {
            objectName: "refusingPage"
            property bool refusing: true
            property int asked: 0
            function backRequested() {
                ++asked
                return refusing
            }
        }
    }
    SignalSpy { id: toasts; target: MyApp; signalName: "toastRequested" }

    function init() {
        toasts.clear()
    }
    function settled(stack) {
        tryCompare(stack, "busy", false)
    }

    // Every page opens its own file, with its inputs.
    function test_eachPageOpensItsFile_data() {
        const book = { _id: 1, name: "创世记", abbr: "创" }
        return [
            { tag: "demo", page: Pages.Demo, inputs: { message: "", result: "x" }, name: "demoPage" },
            { tag: "play", page: Pages.Play, inputs: { playOnOpen: false }, name: "playPage" },
            { tag: "now playing", page: Pages.NowPlayingList, inputs: {}, name: "playingNowListPage" },
            { tag: "song text", page: Pages.SongText, inputs: { song: { title: "一" } }, name: "songHtmlTextPage" },
            { tag: "search", page: Pages.Search, inputs: {}, name: "searchPage" },
            { tag: "album", page: Pages.AlbumDetail, inputs: {}, name: "albumDetailScreen" },
            { tag: "category", page: Pages.AlbumCategoryDetail, inputs: {}, name: "albumCategoryDetailScreen" },
            { tag: "presenter", page: Pages.ArtistDetail, inputs: { artistShortName: "nobody" },
              name: "artistDetailScreen" },
            { tag: "past albums", page: Pages.ArtistPast, inputs: {}, name: "artistPastScreen" },
            { tag: "chapters", page: Pages.BibleChapters, inputs: { book: book }, name: "bibleChapterScreen" },
            { tag: "verses", page: Pages.BibleVerses, inputs: { book: book, chapter: { ZBOOKID: 1, ZCHAPTERID: 1 } },
              name: "bibleVerseScreen" },
        ]
    }
    function test_eachPageOpensItsFile(data) {
        const stack = createTemporaryObject(stackComponent, test)
        Navigator.show(data.page, data.inputs)
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, data.name)
        if (data.page === Pages.SongText)
            compare(stack.currentItem.song.title, "一")
    }

    // Names: a page is pushed with the route's inputs and the caller's
    // overrides; an unknown name opens the empty page; a name that cannot be
    // read opens nothing and says so; the home page takes the splash's place
    // but is pushed over any other page.
    function test_namesDecideWhereThePageGoes() {
        const stack = createTemporaryObject(stackComponent, test, { firstPage: "/demo?result=a" })
        compare(stack.depth, 1)
        compare(stack.currentItem.result, "a")
        Navigator.open("/demo?result=b", { message: "从外面" })
        compare(stack.depth, 2)
        compare(stack.currentItem.result, "b")
        compare(stack.currentItem.message, "从外面")
        Navigator.open("/nowhere")
        compare(stack.depth, 3)
        compare(stack.currentItem.width, 0)
        Navigator.open("/album?album=%7B")
        compare(stack.depth, 3)
        compare(toasts.count, 1)
        compare(toasts.signalArguments[0][0], "无法打开这个链接")
        settled(stack)
        Navigator.open("/home")
        compare(stack.depth, 4)
        compare(stack.currentItem.objectName, "homePage")
        settled(stack)
        Navigator.open("/")
        compare(stack.depth, 5)
        compare(stack.currentItem.objectName, "splashPage")
        settled(stack)
        Navigator.open("/home")
        compare(stack.depth, 5)
        compare(stack.currentItem.objectName, "homePage")
        compare(stack.get(3).objectName, "homePage")
    }

    // Links from outside: an unknown page opens nothing, unlike a page name.
    function test_links() {
        const stack = createTemporaryObject(stackComponent, test)
        verify(!Navigator.openLink("/nowhere"))
        verify(!Navigator.openLink("https://example.org/#/demo"))
        compare(stack.depth, 0)
        compare(toasts.count, 2)
        compare(toasts.signalArguments[1][0], "无法打开这个链接")
        verify(Navigator.openLink("/demo?result=c"))
        compare(stack.currentItem.result, "c")
    }

    // Pages go on the stack attached last; when it goes, the one before it takes over.
    function test_lastAttachedStackTakesThePages() {
        const first = createTemporaryObject(stackComponent, test)
        const second = createTemporaryObject(stackComponent, test)
        Navigator.open("/demo")
        compare(first.depth, 0)
        compare(second.depth, 1)
        second.destroy()
        tryVerify(() => Navigator.stack === first)
        Navigator.open("/demo")
        compare(first.depth, 1)
    }

    // Back pops, except from the last page, while a page change runs, or when
    // the top page refuses.
    function test_back() {
        const stack = createTemporaryObject(stackComponent, test, { firstPage: "/demo" })
        Navigator.back()
        compare(stack.depth, 1)
        Navigator.open("/demo")
        verify(stack.busy)
        Navigator.back()
        compare(stack.depth, 2)
        settled(stack)
        Navigator.back()
        tryCompare(stack, "depth", 1)
        settled(stack)
        stack.push(refusingPage, {}, StackView.Immediate)
        const page = stack.currentItem
        Navigator.back()
        compare(page.asked, 1)
        compare(stack.depth, 2)
        page.refusing = false
        Navigator.back()
        compare(page.asked, 2)
        tryCompare(stack, "depth", 1)
    }
}
