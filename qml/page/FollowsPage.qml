pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvel

// "关注": the followed presenters and albums, the most recently followed first,
// each with the episodes new since the listener last opened it. A row opens
// its page (which clears its count); Delete or the row's button unfollows.
Page {
    id: page
    objectName: "followsPage"
    readonly property alias listView: followView

    background: Rectangle { color: Theme.page }

    header: TitleBar {
        title: qsTr("关注")
        onBackRequested: Navigator.back()
    }

    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: followView.count === 0
        text: Follows.available ? qsTr("还没有关注的主播或专辑。在主播或专辑页点“关注”，有新节目时会通知你。")
                                : qsTr("资料库未打开")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.textBody
        opacity: 0.7
        Accessible.name: text
    }

    RowList {
        id: followView
        objectName: "followList"
        anchors.fill: parent
        anchors.margins: 8
        spacing: Theme.rowSpacing
        clip: true
        reuseItems: true
        model: Follows
        ScrollBar.vertical: ScrollBar {}

        delegate: Pressable {
            id: row
            required property int index
            required property string name
            required property string kind
            required property string picture
            required property int newEpisodes

            readonly property string kindText: row.kind === "album" ? qsTr("专辑") : qsTr("主播")
            readonly property string newText: row.newEpisodes > 0 ? qsTr("%1 个新节目").arg(row.newEpisodes) : ""
            objectName: "followRow" + index
            width: ListView.view.width
            height: Math.max(Theme.queueRowHeight, row.implicitContentHeight + 16)
            Accessible.name: row.name
            Accessible.description: row.newText.length > 0 ? row.kindText + "，" + row.newText : row.kindText
            onActivated: Follows.open(row.index)
            Keys.onDeletePressed: Follows.unfollow(row.index)

            background: Rectangle {
                radius: 6
                color: row.down ? Theme.pressed : row.hovered ? Theme.cellHovered : Theme.card
            }

            contentItem: RowLayout {
                spacing: Theme.spacingMedium
                NetImage {
                    Layout.preferredWidth: Theme.queueRowHeight - 16
                    Layout.preferredHeight: Theme.queueRowHeight - 16
                    round: row.kind !== "album"
                    source: row.picture.length > 0 ? Records.imageUrl(row.picture) : ""
                    label: row.name
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "followName"
                        Layout.fillWidth: true
                        text: row.name
                        font.pixelSize: Theme.textRow
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.kindText
                        font.pixelSize: Theme.textSmall
                        opacity: 0.7
                    }
                }
                Label {
                    objectName: "newBadge"
                    visible: row.newEpisodes > 0
                    text: row.newText
                    leftPadding: 7
                    rightPadding: 7
                    topPadding: 3
                    bottomPadding: 3
                    font.pixelSize: Theme.textSmall
                    color: Theme.accentText
                    background: Rectangle {
                        radius: height / 2
                        color: Material.accent
                    }
                }
                IconButton {
                    objectName: "unfollowButton"
                    glyph: "close"
                    name: qsTr("取消关注")
                    // The row takes the keys (Delete); its button stays out of the Tab chain.
                    focusPolicy: Qt.NoFocus
                    Accessible.description: row.name
                    onClicked: Follows.unfollow(row.index)
                }
            }
        }
    }
}
