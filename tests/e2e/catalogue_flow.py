"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens a category link, then an album, and
plays; then opens a presenter by short name, reverses the order and plays.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/catalogue_flow.py \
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
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
from album_flow import make_clip, start_services  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CATEGORY_ID = 4000
PRESENTER = "sgjd"
SHOTS = None
SHOT_SUFFIX = ""


def shot(name):
    if SHOTS:
        time.sleep(1.0)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + SHOT_SUFFIX + ".png")], check=False)


def visible_albums(albums, category_id):
    """The category's albums as the page lists them: not hidden, by sort, stable."""
    mine = [a for a in albums if a.get("albumCategoryId") == category_id and "hidden" not in a]
    return sorted(mine, key=lambda a: (a.get("sort") is None, a.get("sort") or 0))


def link_for(path, key, record):
    return f"{path}?{key}=" + urllib.parse.quote(json.dumps(record, ensure_ascii=False, separators=(",", ":")))


def run_app(binary, link, env, work, flow, dump):
    log = open(os.path.join(work, "app.log"), "w")
    app = subprocess.Popen([binary, link], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        root = a11y.application("orvel")
        try:
            flow(root)
        except Exception:
            if dump:
                a11y.dump(root)
            raise
        if app.poll() is not None:
            raise AssertionError(f"the application ended (code {app.returncode})")
    finally:
        if app.poll() is None:
            app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
        log.close()
        with open(os.path.join(work, "app.log"), encoding="utf-8", errors="replace") as f:
            tail = f.read()[-2000:]
        if tail:
            print("--- application console (last lines) ---\n" + tail)


def wait_playing(root):
    progress = a11y.find(root, name="播放进度", timeout=30)
    a11y.wait_until(lambda: a11y.value_of(progress) > 0.02, timeout=30, what="the position to advance")


def category_flow(category_name, album_name, first_song):
    def flow(root):
        # The category page over the home page: its header and its albums.
        a11y.find(root, name=category_name, timeout=40)
        a11y.find(root, name=album_name, role="list item", timeout=30)
        shot("album-category-detail")
        a11y.press_named(root, album_name, role="list item")
        a11y.find(root, name=first_song, role="list item", timeout=30)
        a11y.press_named(root, first_song, role="list item")
        wait_playing(root)
        shot("album-category-play")
    return flow


def presenter_flow(name, titles):
    def flow(root):
        # Opened by short name: the full header once the presenter is found.
        a11y.find(root, name=name, role="heading", timeout=40)
        a11y.find(root, name=titles[0], role="list item", timeout=30)
        shot("artist-detail")
        a11y.press_named(root, "倒序排列", role="push button")
        # Reversed: the other end of the list comes first.
        a11y.find(root, name="正序排列", role="push button", timeout=30)

        def top(title):
            node = a11y.find(root, name=title, role="list item", timeout=30)
            return node, node.queryComponent().getExtents(0).y

        def reversed_shown():
            return top(titles[-1])[1] < top(titles[0])[1]

        a11y.wait_until(reversed_shown, timeout=30, what="the reversed order")
        first = top(titles[-1])[0]
        a11y.press(first)
        wait_playing(root)
        shot("artist-play")
    return flow


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--services", required=True)
    parser.add_argument("--dump", action="store_true", help="print the accessible tree when a step fails")
    parser.add_argument("--screenshots", help="folder for pictures of each screen on the way")
    parser.add_argument("--window", default="", help="WIDTHxHEIGHT of the window (kept in the preference store)")
    args = parser.parse_args()
    global SHOTS, SHOT_SUFFIX
    SHOTS = args.screenshots
    SHOT_SUFFIX = "-" + args.window if args.window else ""

    work = tempfile.mkdtemp(prefix="orvel-e2e-cat-")
    services = bus = None
    try:
        content = os.path.join(work, "content")
        subprocess.run(["python3", os.path.join(SOURCE, "tools/sample/generate.py"),
                        "--no-media", "--assets", os.path.join(work, "assets"), "--content", content],
                       check=True, stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(content, "clips"), exist_ok=True)
        for i in range(2):
            make_clip(os.path.join(content, "clips", f"clip{i}.mp3"), 30, 400 + 200 * i)
        services, port, ca = start_services(args.services, os.path.join(work, "state"), content)
        base = f"127.0.0.1:{port}"
        albumjson = os.path.join(content, "cdn", "albumjson")

        with open(os.path.join(SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
            category = next(c for c in json.load(f) if c["id"] == CATEGORY_ID)
        with open(os.path.join(albumjson, "albums_dlm_otg.json"), encoding="utf-8") as f:
            album = visible_albums(json.load(f), CATEGORY_ID)[0]
        with open(os.path.join(albumjson, f"{album['id']}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        first_song = songs[0].get("title") or songs[0].get("albumtitle")
        with open(os.path.join(albumjson, "artist.json"), encoding="utf-8") as f:
            presenter = next(a for a in json.load(f) if a["shortName"] == PRESENTER)
        with open(os.path.join(content, "cdn", "json", f"all_{PRESENTER}_songs.json"), encoding="utf-8") as f:
            # The page shows the presenter's file newest first: the file reversed.
            titles = [s["title"] for s in reversed(json.load(f))]

        bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        prefs = os.path.join(work, "prefs")
        env = dict(os.environ,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   ORVEL_HOSTS=base, ORVEL_CA_FILE=ca, ORVEL_DOWNLOAD_DIR=os.path.join(work, "downloads"),
                   ORVEL_PREFS_DIR=prefs, XDG_CACHE_HOME=os.path.join(work, "cache"),
                   ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"))
        if args.window:
            width, height = (int(v) for v in args.window.split("x"))
            os.makedirs(prefs)
            with open(os.path.join(prefs, "preferences.ini"), "w") as f:
                f.write(f"[int]\nWINDOW_X=0\nWINDOW_Y=0\nWINDOW_WIDTH={width}\nWINDOW_HEIGHT={height}\n")

        run_app(args.app, link_for("/albumCategory", "albumCategory", category), env, work,
                category_flow(category["name"], album["name"], first_song), args.dump)
        run_app(args.app, "/p?p=" + PRESENTER, env, work, presenter_flow(presenter["name"], titles), args.dump)
        print("catalogue flow: passed")
    finally:
        for p in (services, bus):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
