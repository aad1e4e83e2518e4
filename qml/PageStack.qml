import QtQuick
import QtQuick.Controls
import Orvel

// The page stack the navigator opens pages on. It maps each page name to the
// file that draws it (loaded when first opened, so nothing here loads before
// the first frame) and attaches itself to the navigator while it lives.
StackView {
    id: stack
    // The page name opened once the stack is attached ("" for none).
    property string firstPage: ""

    // The file of each page.
    function source(page: int): string {
        switch (page) {
        case Pages.Splash: return "page/SplashPage.qml"
        case Pages.Home: return "page/BottomNavHomePage.qml"
        case Pages.Demo: return "page/DemoPage.qml"
        case Pages.Play: return "page/PlayPage.qml"
        case Pages.NowPlayingList: return "page/PlayingNowListPage.qml"
        case Pages.SongText: return "page/SongHtmlTextPage.qml"
        case Pages.Search: return "page/SearchPage.qml"
        case Pages.AlbumDetail: return "page/AlbumDetailScreen.qml"
        case Pages.AlbumCategoryDetail: return "page/AlbumCategoryDetailSliverScreen.qml"
        case Pages.ArtistDetail: return "page/ArtistDetailScreen.qml"
        case Pages.ArtistPast: return "page/ArtistPastScreen.qml"
        case Pages.BibleChapters: return "page/BibleChapterScreen.qml"
        case Pages.BibleVerses: return "page/BibleVerseScreen.qml"
        case Pages.Downloaded: return "page/DownloadedPage.qml"
        case Pages.Settings: return "page/SettingsPage.qml"
        case Pages.ContinueListening: return "page/ContinueListeningPage.qml"
        case Pages.ListeningHistory: return "page/ListeningHistoryPage.qml"
        case Pages.Follows: return "page/FollowsPage.qml"
        }
        return ""
    }

    // Called by the navigator: `replace` puts the page in place of the one on
    // top, at once.
    function place(page, properties, replace) {
        if (page === Pages.Empty) {
            stack.push(emptyPage)
            return
        }
        const file = Qt.resolvedUrl(stack.source(page))
        if (replace && stack.depth > 0)
            stack.replace(stack.currentItem, file, properties, StackView.Immediate)
        else
            stack.push(file, properties)
    }
    // A Back pressed while a page is still sliding in or out is kept and done
    // when the slide ends (one at most), not lost.
    property bool backPending: false
    function popPage() {
        if (stack.busy) {
            stack.backPending = true
            return
        }
        stack.pop()
    }
    onBusyChanged: {
        if (!stack.busy && stack.backPending) {
            stack.backPending = false
            if (stack.depth > 1)
                stack.pop()
        }
    }

    Component {
        id: emptyPage
        Item { width: 0; height: 0 }
    }

    Component.onCompleted: {
        Navigator.attach(stack)
        if (stack.firstPage.length > 0)
            Navigator.open(stack.firstPage)
    }
    Component.onDestruction: Navigator.detach(stack)
}
