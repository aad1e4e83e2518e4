import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Orvel

// The application's share sheet: subject, selectable text, link, copy and mail
// actions and the link's QR code. The sheet it shows is made with the dialog;
// closing early drops it, and a pending share then finishes without it.
Dialog {
    id: dialog
    objectName: "shareDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    padding: 16
    // A dark veil: the dark theme's own dim washes the page out to grey.
    Overlay.modal: Rectangle { color: Theme.veil }
    Material.background: Theme.raised
    title: sheet.subject.length > 0 ? sheet.subject : "分享"

    readonly property ShareSheet sheet: ShareSheet {
        marks: AbpMarkBloc
        onToastRequested: (text, durationMs) => MyApp.showToast(text, durationMs)
    }
    // Emitted when the sheet is done with; the opener destroys the dialog then.
    signal finished()
    // The link's actions wait for it; "关闭" never does.
    readonly property bool linkReady: !sheet.busy && sheet.link.length > 0
    onClosed: finished()

    contentItem: ColumnLayout {
        spacing: 12
        BusyIndicator {
            objectName: "shareBusy"
            Layout.alignment: Qt.AlignHCenter
            running: dialog.sheet.busy
            visible: running
            Accessible.name: "正在生成链接"
        }
        TextArea {
            objectName: "shareText"
            Layout.fillWidth: true
            visible: !dialog.sheet.busy
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: dialog.sheet.text
            Accessible.name: "分享内容"
        }
        Label {
            objectName: "shareLink"
            Layout.fillWidth: true
            visible: !dialog.sheet.busy && dialog.sheet.link.length > 0
            text: dialog.sheet.link
            elide: Text.ElideMiddle
            color: Material.accent
            Accessible.name: "链接"
            Accessible.description: text
        }
        Image {
            objectName: "shareQr"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 160
            Layout.preferredHeight: 160
            visible: dialog.sheet.qrSource.length > 0
            source: dialog.sheet.qrSource
            sourceSize.width: 160
            sourceSize.height: 160
            smooth: false
            fillMode: Image.PreserveAspectFit
            Accessible.name: "二维码"
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "copyLinkButton"
                enabled: dialog.linkReady
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "复制链接"
                Accessible.name: text
                onClicked: { dialog.sheet.copyLink(); MyApp.showToast("链接已复制") }
            }
            Button {
                objectName: "copyAllButton"
                enabled: dialog.linkReady
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "复制全部"
                Accessible.name: text
                onClicked: { dialog.sheet.copyAll(); MyApp.showToast("已复制") }
            }
            Button {
                objectName: "mailButton"
                enabled: dialog.linkReady
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "发送邮件"
                Accessible.name: text
                onClicked: dialog.sheet.sendMail()
            }
            Button {
                objectName: "closeShareButton"
                Accessible.onPressAction: clicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                text: "关闭"
                flat: true
                Accessible.name: text
                onClicked: dialog.close()
            }
        }
    }
}
