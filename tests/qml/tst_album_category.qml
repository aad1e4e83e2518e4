import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The category grid and a category's albums, against the shipped lists and the
// test server's partner album list.
TestCase {
    id: test
    name: "AlbumCategory"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: stackComponent; PageStack { anchors.fill: parent } }
    Component { id: sizedStack; PageStack { height: 600 } }
    Component { id: gridComponent; AlbumCategoryScreen {} }

    // The partner list: 4000 has two visible albums (sort 2, then 1), every album of 4001 is hidden.
    function partnerAlbums() {
        return JSON.stringify([
            { id: 90, name: "后", albumCategoryId: 4000, sort: 2, songCount: 4 },
            { id: 91, name: "先", albumCategoryId: 4000, sort: 1, songCount: 12 },
            { id: 92, name: "藏一", albumCategoryId: 4001, sort: 1, songCount: 3, hidden: false },
            { id: 93, name: "藏二", albumCategoryId: 4001, sort: 2, songCount: 3, hidden: true },
        ])
    }
    function categoryRecord(id, name) {
        const json = JSON.stringify({ id: id, name: name, image: "category/" + id + ".png" })
        const r = Navigator.resolve("/albumCategory?albumCategory=" + encodeURIComponent(json))
        compare(r.page, Pages.AlbumCategoryDetail)
        return r.properties.category
    }

    function openGrid(ids, width) {
        const stack = createTemporaryObject(sizedStack, test, { width: width })
        stack.push(gridComponent, { categoryIds: ids }, StackView.Immediate)
        const screen = stack.currentItem
        tryVerify(() => screen.categories.status === CatalogList.Loaded, 5000)
        return stack
    }

    function test_columns_data() {
        return [
            { tag: "800", width: 800, columns: 5 },
            { tag: "799", width: 799, columns: 4 },
            { tag: "600", width: 600, columns: 3 },
            { tag: "narrower than a cell", width: 120, columns: 1 },
        ]
    }
    function test_columns(data) {
        const screen = openGrid([401, 402, 403, 404, 405, 406], data.width).currentItem
        compare(screen.page.grid.columns, data.columns)
        // 4 between cells and around the grid: half in the grid's margin, half in each cell.
        compare(screen.page.grid.x, 2)
        tryVerify(() => findChild(screen.page.grid, "albumCategoryItem0") !== null)
        compare(findChild(screen.page.grid, "albumCategoryItem0").leftInset, 2)
        compare(findChild(screen.page.grid, "albumCategoryItem0").width, screen.page.grid.cellWidth)
    }

    // Ids no category carries are skipped; the file's order wins over the list's.
    function test_fileOrder() {
        const screen = openGrid([403, 9999, 401, 402], 800).currentItem
        compare(screen.categories.count, 3)
        compare([0, 1, 2].map(i => screen.categories.rowMap(i).id), [401, 402, 403])
        tryVerify(() => findChild(screen.page.grid, "albumCategoryItem0") !== null)
        const first = findChild(screen.page.grid, "albumCategoryItem0")
        compare(first.Accessible.name, "创世记释经")
        compare(findChild(first, "categoryName").font.bold, true)
    }

    // A click opens the category's page over the grid; back shows the grid as it was.
    function test_openCategory() {
        const stack = openGrid([401, 402], 800)
        const grid = stack.currentItem
        tryVerify(() => findChild(grid.page.grid, "albumCategoryItem1") !== null)
        mouseClick(findChild(grid.page.grid, "albumCategoryItem1"))
        tryCompare(stack, "depth", 2)
        const detail = stack.currentItem
        compare(detail.objectName, "albumCategoryDetailScreen")
        compare(findChild(detail, "headerTitle").text, "出埃及记释经")
        verify(detail.heroFrom.width > 0, "the picture flies from its cell")
        tryVerify(() => detail.albums.status === CatalogList.Loaded, 5000)
        stack.pop(StackView.Immediate)
        compare(stack.currentItem, grid)
        compare(grid.categories.count, 2)
    }

    // The header shows the category while the list loads; hidden albums leave "No albums";
    // albums come in ascending sort with their song counts, and open with the category.
    function test_detail() {
        testHelper.serve("/cdn/albumjson/albums_dlm_otg.json", 200, partnerAlbums(), 1500)
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/AlbumCategoryDetailSliverScreen.qml"),
                   { category: categoryRecord(4001, "全部隐藏") }, StackView.Immediate)
        const hidden = stack.currentItem
        tryCompare(hidden.albums, "status", CatalogList.Loading)
        const title = findChild(hidden, "headerTitle")
        verify(title.visible)
        compare(title.text, "全部隐藏")
        // The list lays out its header at the next polish.
        tryVerify(() => findChild(hidden, "loadingIndicator") !== null && findChild(hidden, "loadingIndicator").visible)
        tryCompare(hidden.albums, "status", CatalogList.Loaded, 5000)
        verify(findChild(hidden, "noAlbumsText").visible)
        compare(hidden.page.listView.count, 0)

        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/AlbumCategoryDetailSliverScreen.qml"),
                   { category: categoryRecord(4000, "两张专辑") }, StackView.Immediate)
        const detail = stack.currentItem
        tryCompare(detail.albums, "status", CatalogList.Loaded, 5000)
        verify(!findChild(detail, "noAlbumsText").visible)
        const view = detail.page.listView
        compare(view.count, 2)
        tryVerify(() => findChild(view, "albumRow1") !== null)
        compare(findChild(view, "albumRow0").Accessible.name, "先")
        compare(findChild(findChild(view, "albumRow0"), "songCountText").text, "共 12 个音频")
        compare(findChild(view, "albumRow1").Accessible.name, "后")
        // One request only: the partner list is kept for the process.
        compare(testHelper.requestCount("/cdn/albumjson/albums_dlm_otg.json"), 1)

        testHelper.serveAlbumSongs(91, 2)
        mouseClick(findChild(view, "albumRow0"))
        tryCompare(stack, "depth", 3)
        compare(stack.currentItem.objectName, "albumDetailScreen")
        compare(Records.albumFields(stack.currentItem.album).name, "先")
        compare(Records.categoryFields(stack.currentItem.category).id, 4000)
    }

    // Scrolling collapses the header to a 56 px bar that stays on top.
    function test_collapse() {
        const stack = createTemporaryObject(stackComponent, test, { height: 300 })
        stack.push(Qt.resolvedUrl("qrc:/Orvel/page/AlbumCategoryDetailSliverScreen.qml"),
                   { category: categoryRecord(401, "创世记释经") }, StackView.Immediate)
        const detail = stack.currentItem
        tryCompare(detail.albums, "status", CatalogList.Loaded, 5000)
        const header = detail.page.headerBar
        compare(header.height, 128)
        detail.page.listView.contentY = detail.page.listView.originY + 500
        compare(header.height, 56)
        compare(header.progress, 1)
    }
}
