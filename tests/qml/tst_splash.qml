import QtQuick
import QtTest
import Orvel

TestCase {
    name: "Splash"
    when: windowShown

    function test_splashGivesWayToHomeAfterTwoSeconds() {
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const started = Date.now()
        const window = component.createObject(null)
        verify(window)
        const stack = window.pageStack
        compare(stack.currentItem.objectName, "splashPage")
        // When the home page came, taken as it comes (a busy machine only makes it later).
        let homeAt = 0
        stack.currentItemChanged.connect(() => {
            if (!homeAt && stack.currentItem && stack.currentItem.objectName === "homePage")
                homeAt = Date.now()
        })
        // The start-up work begins with the first frame and waits for a host that never answers.
        tryCompare(AbpMarkBloc, "kind", "AbpMarkLoading")
        // The banner comes after the first frame and fades in, decoded small.
        const banner = findChild(window.contentItem.parent, "splashBanner")
        verify(banner)
        tryCompare(banner, "opacity", 1, 1000)
        verify(banner.visible)
        const picture = banner.children[0]
        compare(picture.status, Image.Ready)
        compare(picture.sourceSize.width, 270)
        tryVerify(() => homeAt > 0, 10000)
        verify(homeAt - started >= 1900, "home after " + (homeAt - started) + " ms")
        // The splash left the history: back never returns to it.
        compare(stack.depth, 1)
        compare(window.title, "Orvel")
        window.destroy()
    }

    function test_toastLayerShowsText() {
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        const window = component.createObject(null)
        MyApp.showToast("音频播放中...", 3000, "red", "black", 12)
        const label = findChild(window.contentItem.parent, "toastText")
        verify(label)
        compare(label.text, "音频播放中...")
        window.destroy()
    }
}
