import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The search page against a real HTTPS server that plays the search API.
TestCase {
    id: testCase
    name: "Search"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Component {
        id: stackComponent
        PageStack {
            width: 800
            height: 600
        }
    }
    Component {
        id: searchPageComponent
        SearchPage {}
    }

    property var stack: null
    property var page: null

    function artist(id, name, extra) {
        return Object.assign({ id: id, name: name, artMedium: "m" + id, artistCategoryId: 1,
                               shortName: "s" + id, onWord: name + "的节目" }, extra || {})
    }
    function album(id, name) {
        return { id: id, name: name, songCount: 3, artistId: 1, artistName: "主持人" }
    }
    function reply(artists, albums) {
        return JSON.stringify({ artists: artists, albums: albums, songs: [], albumSongs: [] })
    }

    function init() {
        testHelper.serveSearch("", 200, reply([], []))
        stack = createTemporaryObject(stackComponent, testCase)
        stack.push(searchPageComponent, {}, StackView.Immediate)
        page = stack.currentItem
    }
    function type(text) {
        page.searchBar.text = text
    }
    function success() {
        return findChild(page, "searchSuccess")
    }

    function test_resultsForTerms_data() {
        return [
            { tag: "Chinese", term: "平安", artists: ["恩典之声", "晨祷"], albums: ["平安夜"] },
            { tag: "Latin", term: "grace", artists: ["Grace FM"], albums: ["Amazing grace", "Grace notes"] },
            { tag: "spaces", term: "  good news  today", artists: [], albums: ["Good news"] },
            { tag: "nothing found", term: "zzz", artists: [], albums: [] }
        ]
    }
    function test_resultsForTerms(data) {
        testHelper.serveSearch(data.term, 200,
                               reply(data.artists.map((n, i) => artist(i + 1, n)),
                                     data.albums.map((n, i) => album(i + 10, n))))
        const before = testHelper.searchFilters().length
        type(data.term)
        tryCompare(page.content, "view", "success", 5000)
        const view = success()
        verify(view)
        // The term reached the API whole, as one filter value.
        compare(testHelper.searchFilters().slice(before), [data.term])
        tryCompare(view.artistRow, "count", data.artists.length)
        tryCompare(view.albumRow, "count", data.albums.length)
        // The rows make their cells at the next layout.
        for (let i = 0; i < data.artists.length; ++i) {
            tryVerify(() => findChild(view.artistRow, "searchArtist" + i) !== null)
            compare(findChild(view.artistRow, "searchArtist" + i).Accessible.name, data.artists[i])
        }
        for (let i = 0; i < data.albums.length; ++i) {
            tryVerify(() => findChild(view.albumRow, "searchAlbum" + i) !== null)
            compare(findChild(view.albumRow, "searchAlbum" + i).Accessible.name, data.albums[i])
        }
        // Both section titles stay, even over empty rows.
        waitForRendering(view)
        const titles = []
        const column = view.contentItem.children[0]
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.Accessible.role === Accessible.Heading)
                titles.push(child.text)
        }
        compare(titles, ["节目", "专辑"])
    }

    function test_failuresShowInitialTextAndMessageBar_data() {
        return [
            { tag: "404", status: 404, body: "{}" },
            { tag: "not JSON", status: 200, body: "<html>oops</html>" },
            { tag: "wrong type", status: 200, body: "{\"albums\": 5}" },
            { tag: "artist without its name", status: 200, body: "{\"artists\": [{\"id\": 1}]}" }
        ]
    }
    function test_failuresShowInitialTextAndMessageBar(data) {
        // First a good result, then the failing search.
        testHelper.serveSearch("ok", 200, reply([artist(1, "甲")], []))
        type("ok")
        tryCompare(page.content, "view", "success", 5000)
        testHelper.serveSearch("bad", data.status, data.body)
        // When the bar shows and goes, taken as it happens.
        const barChanges = []
        const track = () => barChanges.push(Date.now())
        page.messageBar.visibleChanged.connect(track)
        type("bad")
        tryCompare(page.content, "view", "initial", 5000)
        compare(findChild(page, "searchInitialText").text, "Find some fancy contents ✨")
        verify(findChild(page, "searchInitialText").visible)
        tryVerify(() => page.messageBar.visible)
        compare(findChild(page, "messageBarText").text, "oops try again!")
        // The typed text stays; the bar goes after 4 s.
        compare(page.searchBar.text, "bad")
        tryVerify(() => !page.messageBar.visible, 10000)
        page.messageBar.visibleChanged.disconnect(track)
        compare(barChanges.length, 2)
        verify(barChanges[1] - barChanges[0] >= 3800, "shown for " + (barChanges[1] - barChanges[0]) + " ms")
    }

    function test_threeQuickKeysSendOneRequest() {
        // Keys 100 ms apart. A machine that stalls for the debounce (350 ms)
        // between two keys has typed a pause: the keys are typed again.
        for (let attempt = 1; ; ++attempt) {
            type("")
            tryCompare(page.content, "view", "initial", 2000)
            const before = testHelper.searchFilters().length
            let last = Date.now()
            let stalled = false
            for (const term of ["a", "ab", "abc"]) {
                if (term !== "a") {
                    wait(100)
                    stalled = stalled || Date.now() - last >= 350
                    last = Date.now()
                }
                type(term)
            }
            tryCompare(page.content, "view", "success", 5000)
            wait(500)
            if (stalled && attempt < 5)
                continue
            verify(!stalled, "the machine stalled between keys at every attempt")
            compare(testHelper.searchFilters().slice(before), ["abc"])
            break
        }
    }

    function test_clearingReturnsToInitialWithoutRequest() {
        type("x")
        tryCompare(page.content, "view", "success", 5000)
        const before = testHelper.searchFilters().length
        type("")
        tryCompare(page.content, "view", "initial", 2000)
        wait(500)
        compare(testHelper.searchFilters().length, before)
    }

    function test_loadingBarsOnlyBeforeFirstResult() {
        testHelper.serveSearch("slow", 200, reply([artist(1, "甲")], []), 800)
        testHelper.serveSearch("slower", 200, reply([artist(2, "乙")], []), 800)
        type("slow")
        tryCompare(page.content, "view", "loading", 2000)
        compare(findChild(page, "searchLoading").barCount, 10)
        verify(findChild(page, "searchLoading").visible)
        tryCompare(page.content, "view", "success", 5000)
        // A second search keeps the results on screen until its reply.
        const seen = []
        const watcher = page.content.viewChanged.connect(() => seen.push(page.content.view))
        type("slower")
        tryVerify(() => page.results.artists.rowCount() === 1
                  && page.results.artists.data(page.results.artists.index(0, 0), 258) === "乙", 5000)
        compare(seen.indexOf("loading"), -1)
    }

    function test_latestTermWinsOverSlowOlderReply() {
        testHelper.serveSearch("old", 200, reply([artist(1, "旧")], []), 1500)
        testHelper.serveSearch("new", 200, reply([artist(2, "新")], []), 0)
        type("old")
        tryVerify(() => testHelper.searchFilters().indexOf("old") >= 0, 5000) // the old search is on its way
        type("new")
        tryVerify(() => page.results.artists.rowCount() === 1
                  && page.results.artists.data(page.results.artists.index(0, 0), 258) === "新", 5000)
        wait(1500) // the old reply has come and gone
        compare(page.results.artists.data(page.results.artists.index(0, 0), 258), "新")
    }

    function test_albumCardOpensAlbumWithoutCategory() {
        testHelper.serveSearch("album", 200, reply([], [album(77, "盼望")]))
        testHelper.serveAlbumSongs(77, 2)
        type("album")
        tryCompare(page.content, "view", "success", 5000)
        const card = findChild(success().albumRow, "searchAlbum0")
        verify(card)
        mouseClick(card)
        tryVerify(() => stack.currentItem.objectName === "albumDetailScreen")
        const screen = stack.currentItem
        compare(Records.albumFields(screen.album).name, "盼望")
        compare(Records.albumFields(screen.album).id, 77)
        compare(screen.category, null)
        tryCompare(screen.songs, "count", 2, 5000)
    }

    function test_artistCardOpensPresenterPage() {
        testHelper.serveSearch("artist", 200,
                               reply([artist(5, "晨光 & 诗篇", { cbox: "https://chat.example/5" }),
                                      artist(6, "无短语", { onWord: undefined })], []))
        type("artist")
        tryCompare(page.content, "view", "success", 5000)
        const card = findChild(success().artistRow, "searchArtist0")
        mouseClick(card)
        // The presenter's page, with the whole converted record (its chat box too).
        tryVerify(() => stack.currentItem.objectName === "artistDetailScreen")
        const fields = Records.artistFields(stack.currentItem.artist)
        compare(fields.id, 5)
        compare(fields.name, "晨光 & 诗篇")
        compare(fields.shortName, "s5")
        compare(fields.oneword, "晨光 & 诗篇的节目")
        compare(fields.cbox, "https://chat.example/5")
        // Opened directly with the record: one page, no page name on the way.
        compare(stack.depth, 2)
        stack.pop(StackView.Immediate)
        // A presenter cell can have the record itself; outside the rows there is none.
        verify(page.results.artistRecord(0) !== null)
        compare(page.results.artistRecord(5), undefined)
        // The avatar is named by the short name; without onWord, an empty line.
        const bare = findChild(success().artistRow, "searchArtist1")
        compare(bare.oneWord, "")
        compare(findChild(success().artistRow, "searchArtist0").avatar, testHelper.imageAddress("s5.png"))
        bare.Accessible.pressAction()
        tryVerify(() => stack.currentItem.objectName === "artistDetailScreen")
        compare(Records.artistFields(stack.currentItem.artist).oneword, "")
    }

    function test_reopenedPageStartsEmpty() {
        type("grace")
        tryCompare(page.content, "view", "success", 5000)
        stack.pop(null, StackView.Immediate)
        stack.push(searchPageComponent, {}, StackView.Immediate)
        page = stack.currentItem
        compare(page.searchBar.text, "")
        compare(page.content.view, "initial")
        compare(page.results.status, SearchResults.Empty)
    }
}
