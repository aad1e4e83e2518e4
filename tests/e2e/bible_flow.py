"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens Genesis 1 by clicking through the book
grid and the chapter grid, then plays the chapter in each audio edition: each
choice opens the play page and the position advances.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/bible_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
from album_flow import make_clip, start_services  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EDITIONS = ["汉语和合本-Delmar版", "ESV英文", "戏剧圣经"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--services", required=True)
    parser.add_argument("--dump", action="store_true", help="print the accessible tree when a step fails")
    parser.add_argument("--screenshots", help="folder for pictures of each screen on the way")
    parser.add_argument("--window", default="", help="WIDTHxHEIGHT of the window (kept in the preference store)")
    args = parser.parse_args()
    global SHOTS, WINDOW
    SHOTS = args.screenshots
    WINDOW = args.window

    work = tempfile.mkdtemp(prefix="orvel-e2e-bible-")
    services = app = bus = None
    try:
        content = os.path.join(work, "content")
        state = os.path.join(work, "state")
        subprocess.run(["python3", os.path.join(SOURCE, "tools/sample/generate.py"),
                        "--no-media", "--assets", os.path.join(work, "assets"), "--content", content],
                       check=True, stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(content, "clips"), exist_ok=True)
        for i in range(2):
            make_clip(os.path.join(content, "clips", f"clip{i}.mp3"), 30, 400 + 200 * i)
        services, port, ca = start_services(args.services, state, content)
        base = f"127.0.0.1:{port}"

        with open(os.path.join(SOURCE, "assets", "bible_verse.json"), encoding="utf-8") as f:
            genesis1 = [v for v in json.load(f) if int(v["book"]) == 1 and int(v["chapter"]) == 1]

        bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        prefs = os.path.join(work, "prefs")
        os.makedirs(prefs)
        env = dict(os.environ,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   ORVEL_HOSTS=base, ORVEL_CA_FILE=ca, ORVEL_DOWNLOAD_DIR=os.path.join(work, "downloads"),
                   ORVEL_PREFS_DIR=prefs, XDG_CACHE_HOME=os.path.join(work, "cache"),
                   ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"))
        if args.window:
            width, height = (int(v) for v in args.window.split("x"))
            with open(os.path.join(prefs, "preferences.ini"), "w") as f:
                f.write(f"[int]\nWINDOW_X=0\nWINDOW_Y=0\nWINDOW_WIDTH={width}\nWINDOW_HEIGHT={height}\n")
        log = open(os.path.join(work, "app.log"), "w")
        app = subprocess.Popen([args.app], env=env, stdout=log, stderr=subprocess.STDOUT)
        root = a11y.application("orvel")
        try:
            run_flow(root, genesis1)
        except Exception:
            if args.dump:
                a11y.dump(root)
            raise
        finally:
            if app.poll() is not None:
                raise AssertionError(f"the application ended (code {app.returncode})")
        with open(os.path.join(work, "app.log"), encoding="utf-8", errors="replace") as f:
            console = f.read()
        for label in EDITIONS:
            assert label in console, f"the edition {label!r} was not written to the console"
        assert console.count("showSongPlayPage") == len(EDITIONS), "one hand-off per edition"
        with open(os.path.join(prefs, "preferences.ini"), encoding="utf-8") as f:
            stored = f.read()
        assert "BIBLE_TEXT_SIZE=18" in stored, f"the text size was not stored: {stored!r}"
        print("bible flow: passed")
    finally:
        for p in (app, services, bus):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        if app is not None:
            try:
                with open(os.path.join(work, "app.log"), encoding="utf-8", errors="replace") as f:
                    tail = f.read()[-3000:]
                if tail:
                    print("--- application console (last lines) ---\n" + tail)
            except OSError:
                pass
        shutil.rmtree(work, ignore_errors=True)


SHOTS = None
WINDOW = ""


def shot(name):
    if not SHOTS:
        return
    time.sleep(0.8)
    command = ["import", "-window", "root"]
    if WINDOW:
        command += ["-crop", WINDOW + "+0+0", "+repage"]
    suffix = "-" + (WINDOW or "1280x800")
    subprocess.run(command + [os.path.join(SHOTS, name + suffix + ".png")], check=False)


def open_bible_home(root):
    """The Bible tab of the home page, when the home page has one."""
    a11y.wait_until(lambda: a11y.find_all(root, name="创世记") or a11y.find_all(root, name="中英文圣经"),
                    timeout=40, what="the home page")
    if not a11y.find_all(root, name="创世记"):
        a11y.press_named(root, "中英文圣经")
    if a11y.find_all(root, name="旧约") and not a11y.find_all(root, name="创世记"):
        a11y.press_named(root, "旧约")


def run_flow(root, genesis1):
    open_bible_home(root)
    a11y.find(root, name="创世记", role="list item", timeout=20)
    shot("bible-books-old")
    if a11y.find_all(root, name="新约"):
        a11y.press_named(root, "新约")
        a11y.find(root, name="马太福音", role="list item")
        shot("bible-books-new")
        a11y.press_named(root, "旧约")

    # Genesis, chapter 1, by presses as a listener's clicks.
    a11y.press_named(root, "创世记", role="list item")
    a11y.find(root, name="创世记", role="label")
    a11y.find(root, name="1", role="list item")
    shot("bible-chapters")
    a11y.press_named(root, "1", role="list item")
    a11y.find(root, name="创世记 1", role="label")
    first = "1 " + genesis1[0]["con"]
    a11y.find(root, name=first, role="list item")
    shot("bible-verses")
    # A larger text, kept in the preference store for the next start.
    a11y.press_named(root, "放大字号", role="push button")

    progress = None
    for i, label in enumerate(EDITIONS):
        a11y.press_named(root, "选择音频版本", role="push button")
        item = a11y.find(root, name=label)
        if i == 2:
            shot("bible-edition-menu")
        a11y.press(item)
        # The play page opens on the chapter and plays it: the position advances.
        a11y.find(root, name="创世记 第1章", role="label", timeout=20)
        progress = a11y.find(root, name="播放进度")
        start = a11y.value_of(progress)
        a11y.wait_until(lambda: a11y.value_of(progress) > start + 0.01, timeout=25,
                        what=f"the chapter to play in {label}")
        if i == 0:
            shot("bible-play-page")
        a11y.press(a11y.find(root, name="返回"))
        # Back on the verse page, as it was.
        a11y.find(root, name=first, role="list item")


if __name__ == "__main__":
    main()
