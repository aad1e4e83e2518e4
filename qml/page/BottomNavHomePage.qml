import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// The home page: title bar with search and share, the body of the selected
// tab, the tabs (a bottom bar, or a side rail on a wide window) and the
// floating record. The fifth tab, "我的", holds the listener's own things. A tab's body is built afresh each time it is selected.
Page {
    id: home
    objectName: "homePage"
    padding: 0

    property int selectedIndex: 0
    // Wide windows put the tabs in a rail on the left; order, labels and icons stay.
    readonly property bool wide: width >= 900
    readonly property var tabs: [
        { label: "电台节目", glyph: "radio" },
        { label: "Delmar", glyph: "grid_view" },
        { label: "中英文圣经", glyph: "menu_book" },
        { label: "更多", glyph: "more_horiz" },
        { label: "我的", glyph: "person" }
    ]
    // Album categories of the "Delmar" tab, in this order.
    readonly property var delmarCategoryIds: [4000, 4001, 4002]
    readonly property alias body: bodyLoader
    readonly property string backToastText: "音频播放中...\n为了更好的播放体验，请不要退出 app。\n如果需要使用其他 app 的话，请 返回桌面，谢谢。\n以后会优化后台音频播放功能。"

    background: Rectangle { color: Theme.page }

    function getBody(index) {
        return [artistCategoryBody, delmarBody, bibleBody, moreBody, myBody][index]
    }

    function onItemTapped(index) {
        if (index >= 0 && index < tabs.length)
            selectedIndex = index
    }

    function navigationSearch() {
        Navigator.show(Pages.Search)
    }

    // The window's Ctrl+F while this page is on top: a tab with its own
    // search (the Bible's) takes it; otherwise the search page opens.
    function find() {
        const body = bodyLoader.item
        const focusSearch = body ? body["focusSearch"] : undefined // qmllint disable
        if (typeof focusSearch === "function")
            focusSearch()
        else
            navigationSearch()
    }

    function shareApp(sheet) {
        // The share goes on by itself; the mark does not wait for the short link.
        sheet.shareApp()
        AbpMarkBloc.markAppShared()
    }

    // The window's back request while this page is on top: refused (with the
    // toast) while audio plays; otherwise the window handles it as usual.
    function backRequested() {
        if (!SongModel.isPlaying)
            return false
        // The theme's background for toasts: a step lighter than the page, so the
        // reminder stands out from the page behind it.
        MyApp.showToast(backToastText, 3000, home.Material.accent, Theme.raised, 12)
        return true
    }

    header: TitleBar {
        title: MyApp.title
        showBack: false

        IconButton {
            objectName: "searchButton"
            glyph: "search"
            name: "搜索"
            iconColor: Theme.text
            onClicked: home.navigationSearch()
        }
        SharePopupMenuAndroid {
            objectName: "shareAppButton"
            onShareRequested: (sheet) => home.shareApp(sheet)
        }
        IconButton {
            objectName: "settingsButton"
            glyph: "settings"
            name: "设置"
            iconColor: Theme.text
            onClicked: Navigator.open("/settings")
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Side rail on a wide window.
        Rectangle {
            visible: home.wide
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.scaled(96)
            color: Theme.rail
            ColumnLayout {
                objectName: "homeRail"
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.topMargin: 12
                width: parent.width - 12
                spacing: 8
                Repeater {
                    model: home.wide ? home.tabs : []
                    // qmllint disable unqualified
                    delegate: HomeNavButton {
                        required property int index
                        required property var modelData
                        objectName: "homeTab" + index
                        text: modelData.label
                        glyph: modelData.glyph
                        selected: home.selectedIndex === index
                        onTabRequested: home.onItemTapped(index)
                        Layout.fillWidth: true
                        Layout.preferredHeight: Theme.navBarHeight
                    }
                    // qmllint enable unqualified
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Loader {
                id: bodyLoader
                objectName: "homeBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: home.getBody(home.selectedIndex)
            }

            // Bottom bar on a narrow window.
            Rectangle {
                visible: !home.wide
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.navBarHeight
                color: Theme.bar
                RowLayout {
                    objectName: "homeBottomBar"
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    Repeater {
                        model: home.wide ? [] : home.tabs
                        // qmllint disable unqualified
                        delegate: HomeNavButton {
                            required property int index
                            required property var modelData
                            objectName: "homeTab" + index
                            text: modelData.label
                            glyph: modelData.glyph
                            selected: home.selectedIndex === index
                            onTabRequested: home.onItemTapped(index)
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }

    // The floating record: leads to the play page while the queue has songs.
    Rectangle {
        objectName: "homeRecordButton"
        visible: SongModel.length > 0
        width: 64
        height: 64
        radius: 80
        color: Theme.clear
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: home.wide ? 20 : Theme.navBarHeight + 16
        // A slight lift, its shadow in the surface colour.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.leftMargin: 1
            anchors.rightMargin: -1
            anchors.bottomMargin: -2
            radius: parent.radius
            color: Theme.raised
            z: -1
        }
        AppBarRecord {
            id: record
            anchors.centerIn: parent
            size: 58
        }
    }

    Component {
        id: artistCategoryBody
        ArtistCategoryScreen {}
    }
    Component {
        id: delmarBody
        // qmllint disable unqualified
        AlbumCategoryScreen { categoryIds: home.delmarCategoryIds }
        // qmllint enable unqualified
    }
    Component {
        id: bibleBody
        BibleBookEmbbedHomePage {}
    }
    Component {
        id: moreBody
        HomeMoreEmbbedPage {}
    }
    Component {
        id: myBody
        MyEmbbedPage {}
    }
}
