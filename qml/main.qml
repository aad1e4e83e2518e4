import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

ApplicationWindow {
    id: window
    width: 420
    height: 760
    visible: true
    title: MyApp.title
    property alias pageStack: stack
    color: "black"

    Material.theme: Material.Dark
    Material.accent: Material.Teal

    // Every page, the first one included, comes from the route table.
    function openRoute(name, replace, overrides) {
        const resolved = MyApp.resolvePage(name)
        if (!resolved["page"]) {
            // A handler that failed (a malformed parameter) opens nothing;
            // an unknown name opens the empty page.
            if (resolved["error"] !== undefined)
                MyApp.showToast(qsTr("无法打开这个链接"))
            else
                stack.push(emptyPage)
            return
        }
        const properties = Object.assign({}, resolved["properties"], overrides || {})
        if (replace)
            stack.replace(resolved["page"], properties)
        else
            stack.push(resolved["page"], properties)
    }

    Component {
        id: emptyPage
        Item { width: 0; height: 0 }
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        Component.onCompleted: window.openRoute("/", false)
    }

    ToastLayer {
        id: toasts
        anchors.fill: parent
        z: 1000
    }

    Connections {
        target: MyApp
        function onPageRequested(name, overrides) {
            window.openRoute(name, false, overrides)
        }
        function onToastRequested(text, durationMs, textColor, backgroundColor, fontSize) {
            toasts.show(text, durationMs, textColor, backgroundColor, fontSize)
        }
    }
}
