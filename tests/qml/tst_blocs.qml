import QtQuick
import QtTest
import Orvel

TestCase {
    name: "Blocs"

    Component { id: albumCategories; AlbumCategoryBlocObject { } }
    Component { id: bibleBooks; BibleBookBlocObject { } }

    function test_albumCategoriesLoadFromShippedFile() {
        const bloc = createTemporaryObject(albumCategories, this)
        const kinds = []
        bloc.stateChanged.connect(() => kinds.push(bloc.kind))
        compare(bloc.kind, "AlbumCategoryEmpty")
        compare(bloc.items.length, 0)
        bloc.fetch([4000, 4001, 4002])
        compare(bloc.kind, "AlbumCategoryLoading")
        tryCompare(bloc, "kind", "AlbumCategoryLoaded", 5000)
        compare(kinds, ["AlbumCategoryLoading", "AlbumCategoryLoaded"])
        compare(bloc.items.length, 3)
        compare(bloc.items[0].id, 4000)
        compare(bloc.items[0].name, "Delmar 主日信息")
        verify(bloc.items[2].imageUrl.endsWith("/category/4002.png"))
    }

    function test_bibleBooksOfOneTestament() {
        const bloc = createTemporaryObject(bibleBooks, this)
        bloc.fetch(true)
        compare(bloc.kind, "BibleBookLoading")
        tryCompare(bloc, "kind", "BibleBookLoaded", 5000)
        compare(bloc.items.length, 27)
        compare(bloc.items[0]._id, 40)
    }
}
