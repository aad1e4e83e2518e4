import QtQuick
import QtTest
import Orvel

// The list model as screens use it: roles in delegates, rows back to C++ by index.
TestCase {
    name: "CatalogList"
    when: windowShown

    Component {
        id: categoriesView
        ListView {
            width: 300; height: 400
            model: CatalogList { id: list; kind: CatalogList.AlbumCategories }
            delegate: Text {
                required property string name
                required property string imageUrl
                required property int index
                objectName: "row" + index
                text: name
            }
        }
    }
    Component { id: chapters; CatalogList { kind: CatalogList.BibleChapters } }

    function test_rolesReachDelegates() {
        const view = createTemporaryObject(categoriesView, this)
        const list = view.model
        const statuses = []
        list.statusChanged.connect(() => statuses.push(list.status))
        compare(list.status, CatalogList.Empty)
        // A small shipped file can be loaded before fetch returns: the two
        // changes are checked, not the moment.
        list.fetch({ categoryIds: [4000, 4001, 4002] })
        tryCompare(list, "status", CatalogList.Loaded, 5000)
        compare(statuses, [CatalogList.Loading, CatalogList.Loaded])
        compare(list.count, 3)
        compare(list.stateKind, "AlbumCategoryLoaded")
        tryVerify(() => findChild(view, "row0") !== null)
        compare(findChild(view, "row0").text, "Delmar 主日信息")
        verify(list.rowMap(2).imageUrl.endsWith("/category/4002.png"))
    }

    function test_recordsPassThroughQml() {
        const list = createTemporaryObject(chapters, this)
        list.fetch({ bookId: 1 })
        tryCompare(list, "status", CatalogList.Loaded, 5000)
        compare(list.count, 50)
        // A record goes through QML untouched and comes back to C++ whole.
        const chapter = list.record(2)
        verify(chapter !== undefined && chapter !== null)
        compare(list.rowMap(2).ZCHAPTERID, 3)
    }
}
