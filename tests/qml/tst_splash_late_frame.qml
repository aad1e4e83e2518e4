import QtQuick
import QtTest
import Orvel

// A first frame that comes after the splash has given way still sends the
// app-opened mark and starts the configuration refresh. Alone in its process:
// the window's first frame is once per run.
TestCase {
    name: "SplashLateFrame"
    when: windowShown

    function test_markWaitsForAFirstFrameAfterTheSplash() {
        const component = Qt.createComponent("qrc:/Orvel/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        // Hidden: no frame until it is shown.
        const window = component.createObject(null, { visible: false })
        verify(window)
        const stack = window.pageStack
        tryVerify(() => stack.currentItem && stack.currentItem.objectName === "homePage", 5000)
        verify(!MyApp.windowShown)
        compare(AbpMarkBloc.kind, "AbpMarkEmpty")
        window.visible = true
        tryCompare(MyApp, "windowShown", true, 5000)
        // The start-up work begins and waits for a host that never answers.
        tryCompare(AbpMarkBloc, "kind", "AbpMarkLoading")
        window.destroy()
    }

    function test_routeSplashRefusesBackAndSpace() {
        const window = Qt.createComponent("qrc:/Orvel/main.qml").createObject(null)
        window.requestActivate()
        tryVerify(() => window.active, 5000)
        const stack = window.pageStack
        tryVerify(() => window.homeShown, 8000)
        tryCompare(stack, "busy", false)
        // A control of the page below holds the keyboard focus.
        const search = findChild(stack.currentItem, "searchButton")
        search.forceActiveFocus(Qt.TabFocusReason)
        verify(search.visualFocus)
        // "/album" without its parameter opens the splash over the home page.
        Navigator.open("/album")
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "splashPage")
        const depth = stack.depth
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Left, Qt.AltModifier)
        keyClick(Qt.Key_Space)
        wait(100)
        compare(stack.depth, depth)
        compare(stack.currentItem.objectName, "splashPage")
        window.destroy()
    }
}
