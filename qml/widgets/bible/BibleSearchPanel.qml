pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The Bible tab's search: a field over the tab, and while it holds a term the
// results cover the tab's books: a count, the scope and the rows. A row opens
// its chapter at the verse. Down or Tab moves from the field to the list,
// Enter in the field opens the first row.
Item {
    id: panel
    objectName: "bibleSearchPanel"
    // The height the field takes at the top; the tab's body sits below it.
    readonly property real barHeight: bar.height
    readonly property alias field: field
    readonly property alias results: results
    readonly property alias search: search
    // The book "本书" searches in: the last book opened from the tab ({_id, name}).
    property var currentBook: null
    // How long typing must pause before the term is searched.
    property int debounce: 250
    readonly property bool showing: field.text.trim() !== ""

    BibleSearch {
        id: search
        highlightColor: String(Theme.warning)
        bookId: panel.currentBook && panel.currentBook._id !== undefined ? panel.currentBook._id : 0
    }

    Timer {
        id: typing
        interval: panel.debounce
        onTriggered: search.query = field.text
    }

    // Enter was pressed before the term's answer came: open its first row then.
    property bool openWhenDone: false
    Connections {
        target: search
        function onStatusChanged() {
            if (search.status !== BibleSearch.Searching && panel.openWhenDone) {
                panel.openWhenDone = false
                if (search.status === BibleSearch.Done)
                    panel.open(0)
            }
        }
    }

    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    function openFirst() {
        typing.stop()
        if (search.query !== field.text)
            search.query = field.text
        if (search.status === BibleSearch.Searching)
            panel.openWhenDone = true
        else if (search.status === BibleSearch.Done)
            panel.open(0)
    }

    function focusResults() {
        if (results.count === 0)
            return
        results.currentIndex = Math.max(0, results.currentIndex)
        results.forceActiveFocus()
    }

    function open(row) {
        const place = search.place(row)
        if (place["book"] === undefined) // qmllint disable
            return
        panel.currentBook = place["book"]
        Navigator.show(Pages.BibleVerses, { book: place["book"], chapter: place["chapter"], verse: place["verse"] })
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: field.height + 2 * Theme.spacing
        color: Theme.page

        TextField {
            id: field
            objectName: "bibleSearchField"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium
            placeholderText: "搜索经文，或输入经节（约3:16）"
            Accessible.name: "搜索经文"
            Accessible.role: Accessible.EditableText
            font.pixelSize: Theme.textLarge
            leftPadding: 44
            rightPadding: clearButton.visible ? 44 : 16
            color: Theme.text
            placeholderTextColor: Theme.hintText
            selectByMouse: true
            background: Rectangle {
                implicitHeight: Theme.scaled(44)
                radius: height / 2
                color: field.activeFocus ? Theme.fieldActive : Theme.field
            }
            onTextChanged: {
                if (text.trim() === "") {
                    typing.stop()
                    search.query = ""
                } else {
                    typing.restart()
                }
            }
            Keys.onDownPressed: panel.focusResults()
            Keys.onReturnPressed: panel.openFirst()
            Keys.onEnterPressed: panel.openFirst()
            // Escape empties the field first; an empty field lets the window have it.
            Keys.onEscapePressed: (event) => {
                if (field.text !== "") {
                    field.clear()
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }

            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 22
                color: Theme.dimText
            }
            IconButton {
                id: clearButton
                objectName: "bibleSearchClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text !== ""
                glyph: "close"
                name: "清除搜索"
                iconColor: Theme.dimText
                onClicked: {
                    field.clear()
                    field.forceActiveFocus()
                }
            }
        }
    }

    // The results cover the tab's body while the field holds a term.
    Rectangle {
        id: body
        objectName: "bibleSearchResults"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: panel.showing
        color: Theme.page

        // Wraps on a narrow window rather than running under the count.
        Flow {
            id: scopes
            anchors.left: parent.left
            anchors.right: summary.left
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacing
            spacing: Theme.spacingSmall
            ButtonGroup { id: scopeGroup }
            Repeater {
                model: [
                    { label: "全部", scope: BibleSearch.All },
                    { label: "旧约", scope: BibleSearch.OldTestament },
                    { label: "新约", scope: BibleSearch.NewTestament },
                    { label: "本书", scope: BibleSearch.Book },
                ]
                delegate: Button {
                    id: scopeButton
                    required property var modelData
                    readonly property bool bookScope: modelData.scope === BibleSearch.Book
                    objectName: "bibleSearchScope" + modelData.scope
                    text: bookScope && panel.currentBook ? "本书（" + panel.currentBook.name + "）" : modelData.label
                    Accessible.name: "范围：" + text
                    flat: true
                    checkable: true
                    ButtonGroup.group: scopeGroup
                    checked: search.scope === modelData.scope
                    // Without a book opened from this tab there is no book to search in.
                    enabled: !bookScope || search.bookId > 0
                    font.pixelSize: Theme.textBody
                    Material.foreground: checked ? Theme.link : Theme.dimText
                    onClicked: search.scope = modelData.scope
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Keys.onDownPressed: panel.focusResults()
                }
            }
        }

        Label {
            id: summary
            objectName: "bibleSearchCount"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMedium
            anchors.top: parent.top
            anchors.topMargin: Theme.spacingMedium
            color: search.status === BibleSearch.Error ? Theme.failure : Theme.dimText
            font.pixelSize: Theme.textSmall
            text: search.status === BibleSearch.Searching ? "搜索中…"
                : search.status === BibleSearch.Error ? "搜索失败：" + search.errorText
                : search.status === BibleSearch.Done && search.count > 0 ? "共 " + search.count + " 节"
                : ""
            Accessible.name: text
        }

        ListView {
            id: results
            objectName: "bibleSearchList"
            anchors.top: scopes.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            reuseItems: true
            model: search
            activeFocusOnTab: true
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: "搜索结果"
            ScrollBar.vertical: ScrollBar {}
            Keys.onReturnPressed: panel.open(results.currentIndex)
            Keys.onEnterPressed: panel.open(results.currentIndex)
            // Up from the first row goes back to the field.
            Keys.onUpPressed: (event) => {
                if (results.currentIndex <= 0)
                    field.forceActiveFocus()
                else
                    event.accepted = false
            }
            delegate: BibleSearchResultItem {
                onChosen: (row) => panel.open(row)
            }
        }
        Label {
            objectName: "bibleSearchEmpty"
            anchors.centerIn: results
            width: results.width - 2 * Theme.spacingHuge
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: search.status === BibleSearch.Done && results.count === 0
            text: "没有找到含“" + search.query.trim() + "”的经文"
            color: Theme.hintText
            font.pixelSize: Theme.textLarge
            Accessible.name: text
        }
    }
}
