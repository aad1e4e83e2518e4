import QtQuick
import QtQuick.Controls
import QtTest
import Orvel

// The presenter tabs and grids. One process: the artist document is kept once
// fetched, so its failure is seen first.
TestCase {
    id: test
    name: "ArtistCategory"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: stackComponent; PageStack { anchors.fill: parent } }
    Component { id: tabsComponent; ArtistCategoryScreen {} }
    Component { id: listComponent; ArtistListScreen {} }

    function test_tabsThenGrid() {
        testHelper.serve("/cdn/albumjson/artistCategory.json", 200, JSON.stringify([
            { id: 5, sort: 2, name: "讲道" }, { id: 6, sort: 1, name: "诗歌" }, { id: 7, sort: 3, name: "藏", hidden: true }]))
        testHelper.serve("/cdn/albumjson/artist.json", 500, "{}")
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(tabsComponent, {}, StackView.Immediate)
        const screen = stack.currentItem
        tryCompare(screen.categories, "status", CatalogList.Loaded, 5000)
        const tabs = screen.page.tabBar
        compare(tabs.count, 4)
        compare([0, 1, 2, 3].map(i => findChild(tabs, "artistCategoryTab" + i).text),
                ["当日节目", "每日更新", "诗歌", "讲道"])
        // Centred while the tabs fit.
        verify(tabs.width < screen.width)
        fuzzyCompare(tabs.x + tabs.width / 2, screen.width / 2, 1)

        // Today's programme list opens directly.
        const swipe = screen.page.swipeView
        tryVerify(() => findChild(swipe, "artistDetailScreen") !== null)
        const today = findChild(swipe, "artistDetailScreen")
        compare(Records.artistFields(today.artist).name, Records.artistFields(Records.todayArtist()).name)
        verify(!findChild(today, "backButton").visible)

        // "每日更新": 30 date artists without the artist document.
        tabs.setCurrentIndex(1)
        tryVerify(() => findChild(swipe, "artistListScreen") !== null)
        const daily = findChild(swipe, "artistListScreen")
        tryCompare(daily.artists, "status", CatalogList.Loaded, 5000)
        compare(daily.artists.count, 30)
        // Tab pages are not kept: today's page is gone.
        tryVerify(() => findChild(swipe, "artistDetailScreen") === null)

        // A remote category: the failed document leaves it blank.
        tabs.setCurrentIndex(2)
        tryVerify(() => { const l = findChild(swipe, "artistListScreen"); return l && l.categoryId === 6 })
        const failed = findChild(swipe, "artistListScreen")
        tryCompare(failed.artists, "status", CatalogList.Error, 5000)
        verify(!findChild(failed, "errorText").visible || findChild(failed, "errorText").text === "")

        // Now the document loads: the grid, its columns, the cells.
        testHelper.serve("/cdn/albumjson/artist.json", 200, JSON.stringify([
            { id: 1, sort: 2, artistCategoryId: 6, name: "无图", oneword: "很长的一句话".repeat(20), shortName: "a" },
            { id: 2, sort: 1, artistCategoryId: 6, name: "有图", oneword: "短", shortName: "b", artMedium: "art/b.jpg" },
            { id: 3, sort: 3, artistCategoryId: 6, name: "隐藏", oneword: "", shortName: "c", hidden: false },
        ]))
        const list = createTemporaryObject(stackComponent, test)
        list.push(listComponent, { categoryId: 6 }, StackView.Immediate)
        const grid = list.currentItem
        tryCompare(grid.artists, "status", CatalogList.Loaded, 5000)
        compare(grid.artists.count, 2)
        compare(grid.page.grid.columns, 5)
        list.width = 799
        compare(grid.page.grid.columns, 4)
        tryVerify(() => findChild(grid.page.grid, "artistItem1") !== null)
        const noPicture = findChild(grid.page.grid, "artistItem1")
        const withPicture = findChild(grid.page.grid, "artistItem0")
        compare(withPicture.Accessible.name, "有图")
        verify(findChild(withPicture, "artistAvatar").visible)
        compare(findChild(withPicture, "artistAvatar").source.toString(), testHelper.imageAddress("b.png"))
        verify(!findChild(noPicture, "artistAvatar").visible)
        const oneword = findChild(noPicture, "artistOneword")
        compare(oneword.maximumLineCount, 2)
        verify(oneword.truncated)
        verify(findChild(noPicture, "artistName").font.bold)

        mouseClick(withPicture)
        tryCompare(list, "depth", 2)
        compare(Records.artistFields(list.currentItem.artist).name, "有图")
    }

    function test_emptyList() {
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(listComponent, { categoryId: 12345 }, StackView.Immediate)
        const grid = stack.currentItem
        tryVerify(() => grid.artists.status === CatalogList.Loaded || grid.artists.status === CatalogList.Error, 5000)
        compare(grid.page.grid.count, 0)
    }
}
