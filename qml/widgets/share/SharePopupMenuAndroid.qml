import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// The share button: opens the share dialog at once and asks its owner to start
// the share on the dialog's sheet (shareRequested), so the record stays in C++.
IconButton {
    id: button
    // The dialog currently open from this button; null when none.
    property ShareDialog dialog: null
    signal shareRequested(ShareSheet sheet)

    glyph: "share"
    name: "分享"
    iconColor: Theme.text

    onClicked: {
        const d = dialogComponent.createObject(Overlay.overlay)
        d.finished.connect(() => {
            if (button.dialog === d)
                button.dialog = null
            d.destroy()
        })
        button.dialog = d
        d.open()
        button.shareRequested(d.sheet)
    }

    Component {
        id: dialogComponent
        ShareDialog {}
    }
}
