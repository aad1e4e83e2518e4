import QtQuick
import QtTest
import Orvel

// Round and blurred pictures, drawn by their shaders: what shows on screen.
// Run twice: on a virtual X display (OpenGL, the shaders) and offscreen (the
// software renderer, where the pictures stay square and sharp).
TestCase {
    id: test
    name: "NetImage"
    when: windowShown
    visible: true
    width: 480
    height: 200

    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: "#204060"
    }
    Component {
        id: pictureComponent
        NetImage {}
    }

    function shown(properties) {
        const picture = createTemporaryObject(pictureComponent, backdrop, properties)
        tryVerify(() => picture.ready, 5000)
        waitForRendering(picture)
        return picture
    }

    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software

    function near(c, r, g, b, what) {
        const ok = Math.abs(c.r - r) < 0.1 && Math.abs(c.g - g) < 0.1 && Math.abs(c.b - b) < 0.1
        verify(ok, what + ": " + c)
    }

    function test_roundCutsACircleFromTheMiddleOfACroppedPicture() {
        // Red, green and blue thirds: a square crop shows only the green one.
        const picture = shown({ source: Qt.resolvedUrl("fixtures/thirds.png"), round: true,
                                width: 64, height: 64, x: 10, y: 10 })
        const image = grabImage(picture)
        near(image.pixel(32, 32), 0, 1, 0, "the middle")
        near(image.pixel(8, 32), 0, 1, 0, "left, inside the circle")
        near(image.pixel(56, 32), 0, 1, 0, "right, inside the circle")
        // The corners are outside the circle: the backdrop shows through.
        for (const [x, y] of [[1, 1], [62, 62]]) {
            if (shaders)
                near(image.pixel(x, y), 0x20 / 255, 0x40 / 255, 0x60 / 255, "a corner")
            else
                near(image.pixel(x, y), 0, 1, 0, "a corner of the square fallback")
        }
    }

    function test_blurSoftensAnEdgeAcrossTheWholeWidth() {
        // Black on the left half, white on the right.
        const picture = shown({ source: Qt.resolvedUrl("fixtures/halves.png"), blur: 10,
                                width: 400, height: 40, x: 0, y: 100 })
        const image = grabImage(picture)
        const grey = (x) => image.pixel(x, 20).r
        verify(grey(4) < 0.15, "far left stays dark: " + grey(4))
        verify(grey(396) > 0.85, "far right stays light: " + grey(396))
        if (!shaders) {
            verify(grey(190) < 0.15 && grey(210) > 0.85, "the fallback is sharp")
            return
        }
        verify(grey(200) > 0.25 && grey(200) < 0.75, "the edge is grey: " + grey(200))
        // A sharp picture would be pure black and white a dozen pixels from the edge.
        verify(grey(188) > 0.03, "left of the edge: " + grey(188))
        verify(grey(212) < 0.97, "right of the edge: " + grey(212))
        // Darker to lighter, without bands.
        for (let x = 150; x < 250; x += 10)
            verify(grey(x + 10) >= grey(x) - 0.01, "rises at " + x)
    }

    function test_aSilentPictureHostTimesOut() {
        if (shaders)
            skip("the time-out does not depend on the renderer; the offscreen run has it")
        // The reply would come after the transfer time-out (30 s).
        testHelper.serve("/cdn/img/silent.png", 200, "late", 45000)
        const picture = createTemporaryObject(pictureComponent, backdrop,
                                              { source: testHelper.imageAddress("silent.png"), label: "静",
                                                width: 48, height: 48 })
        const image = picture.children[1]
        const started = Date.now()
        compare(image.status, Image.Loading)
        // Loading until the time-out, then the placeholder: never for ever,
        // and not given up early (a busy machine only makes it later).
        tryCompare(image, "status", Image.Error, 45000)
        const after = Date.now() - started
        verify(after >= 25000, "gave up after " + after + " ms")
    }
}
