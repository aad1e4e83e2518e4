import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// "关注" / "已关注" of a presenter or album page. Hidden until the library is
// open, and for what never gains episodes (the live channel, the shipped list).
Button {
    id: button
    objectName: "followButton"
    // The page's record (opaque), and the list it shows, whose episodes are
    // then not new.
    property var record: null
    property CatalogList shown: null
    // Asked again at every change of what is followed.
    readonly property bool following: Follows.revision >= 0 && Follows.isFollowing(button.record)

    visible: Follows.available && Follows.canFollow(button.record)
    text: button.following ? qsTr("已关注") : qsTr("关注")
    flat: false
    padding: 6
    topInset: 0
    bottomInset: 0
    implicitHeight: 30
    font.pixelSize: Theme.textChip
    Material.background: button.following ? Theme.chip : Material.accent
    Material.foreground: button.following ? Theme.text : Theme.accentText
    Accessible.name: button.text
    Accessible.description: button.following ? qsTr("取消关注") : qsTr("关注后有新节目时通知")
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    onClicked: {
        const follow = !button.following
        if (Follows.setFollowing(button.record, follow, button.shown))
            MyApp.showToast(follow ? qsTr("已关注，有新节目时会通知你") : qsTr("已取消关注"))
    }
}
