"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens an album from a link, plays an episode,
picks another from the now-playing list, shares it and downloads it.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/album_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import argparse
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ALBUM_ID = 1105


def make_clip(path, seconds, freq):
    wav = path + ".wav"
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", wav, "synth", str(seconds), "sine", str(freq)],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "32", wav, path], check=True)
    os.remove(wav)


def start_services(binary, state, content, port=0, test_control=False):
    extra = ["--test-control"] if test_control else []
    proc = subprocess.Popen([binary, "--port", str(port), "--state", state, "--content", content, *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = ca = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and (port is None or ca is None):
        line = proc.stdout.readline()
        if not line:
            break
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if m:
            port = int(m.group(1))
        m = re.search(r"CA file: (.+)", line)
        if m:
            ca = m.group(1).strip()
    if port is None or ca is None:
        proc.kill()
        raise RuntimeError("the services did not start")
    return proc, port, ca


def https_get(url, ca, follow=True):
    context = ssl.create_default_context(cafile=ca)

    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args, **kwargs):
            return None

    handlers = [urllib.request.HTTPSHandler(context=context)]
    if not follow:
        handlers.append(NoRedirect())
    opener = urllib.request.build_opener(*handlers)
    try:
        with opener.open(url, timeout=10) as reply:
            return reply.status, dict(reply.headers), reply.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


def https_post(url, ca, body):
    context = ssl.create_default_context(cafile=ca)
    request = urllib.request.Request(url, data=body, headers={"Content-Type": "application/json"}, method="POST")
    try:
        with urllib.request.urlopen(request, context=context, timeout=10) as reply:
            return reply.status, dict(reply.headers), reply.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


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

    work = tempfile.mkdtemp(prefix="orvel-e2e-")
    services = app = bus = None
    try:
        content = os.path.join(work, "content")
        state = os.path.join(work, "state")
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        subprocess.run(["python3", os.path.join(SOURCE, "tools/sample/generate.py"),
                        "--no-media", "--assets", os.path.join(work, "assets"), "--content", content],
                       check=True, stdout=subprocess.DEVNULL)
        os.makedirs(os.path.join(content, "clips"), exist_ok=True)
        for i in range(2):
            make_clip(os.path.join(content, "clips", f"clip{i}.mp3"), 30, 400 + 200 * i)
        services, port, ca = start_services(args.services, state, content)
        base = f"127.0.0.1:{port}"

        with open(os.path.join(content, "cdn", "albumjson", f"{ALBUM_ID}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        titles = [s.get("title") or s.get("albumtitle") for s in songs]
        album = {"id": ALBUM_ID, "name": songs[0]["albumName"], "songCount": len(songs)}
        link = "/album?album=" + urllib.parse.quote(json.dumps(album, ensure_ascii=False, separators=(",", ":")))

        # The accessibility bus of this session, then the application on it.
        bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        env = dict(os.environ,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   ORVEL_HOSTS=base, ORVEL_CA_FILE=ca, ORVEL_DOWNLOAD_DIR=downloads,
                   ORVEL_PREFS_DIR=os.path.join(work, "prefs"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"))
        if args.window:
            width, height = (int(v) for v in args.window.split("x"))
            os.makedirs(os.path.join(work, "prefs"))
            with open(os.path.join(work, "prefs", "preferences.ini"), "w") as f:
                f.write(f"[int]\nWINDOW_X=0\nWINDOW_Y=0\nWINDOW_WIDTH={width}\nWINDOW_HEIGHT={height}\n")
        log = open(os.path.join(work, "app.log"), "w")
        app = subprocess.Popen([args.app, link], env=env, stdout=log, stderr=subprocess.STDOUT)
        root = a11y.application("orvel")
        try:
            run_flow(root, titles, songs[1]["albumtitle"] + ".mp3", base, ca, downloads, content)
        except Exception:
            if args.dump:
                a11y.dump(root)
            raise
        finally:
            if app.poll() is not None:
                raise AssertionError(f"the application ended (code {app.returncode})")
        print("album flow: passed")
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
SHOT_SUFFIX = ""


def shot(name):
    if SHOTS:
        time.sleep(0.8)
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + SHOT_SUFFIX + ".png")], check=False)


def run_flow(root, titles, file_name, base, ca, downloads, content):
    # The album opens over the home page once the splash has gone.
    a11y.find(root, name=titles[0], role="list item", timeout=40)
    shot("album-detail")
    a11y.press_named(root, titles[0], role="list item", timeout=40)

    # The play page opens and plays: the position advances.
    progress = a11y.find(root, name="播放进度")
    a11y.wait_until(lambda: a11y.value_of(progress) > 0.02, timeout=20, what="the position to advance")
    a11y.find(root, name=titles[0], role="label")
    shot("play-page")

    # The now-playing list: pick the second episode; the list stays open.
    a11y.press_named(root, "播放列表", role="push button")
    a11y.find(root, name=titles[1], role="list item")
    shot("now-playing-list")
    a11y.press_named(root, titles[1], role="list item")
    a11y.press(a11y.find(root, name="返回"))
    a11y.find(root, name=titles[1], role="label", timeout=20)
    before = a11y.value_of(progress)
    a11y.wait_until(lambda: a11y.value_of(progress) > before, timeout=20, what="the second episode to play")

    # Back on the album page: share the second episode.
    a11y.press(a11y.find(root, name="返回"))
    row = a11y.find(root, name=titles[1], role="list item")
    a11y.press(a11y.find(row, name="分享"))
    link_label = a11y.find(root, name="链接", timeout=20)
    a11y.wait_until(lambda: link_label.description != "", what="the link")
    link = link_label.description
    shot("share-dialog")
    m = re.fullmatch(r"https://" + re.escape(base) + r"/t/([A-Za-z0-9_-]+)", link)
    assert m, f"not a short link of the services: {link!r}"
    status, headers, _ = https_get(link, ca, follow=False)
    assert status in (301, 302, 303, 307, 308), f"short link answered {status}"
    target = headers.get("Location") or headers.get("location")
    assert target and titles[1] in urllib.parse.unquote(target), f"short link leads to {target!r}"
    a11y.press(a11y.find(root, name="关闭"))

    # And download it: the file appears, complete.
    a11y.press(a11y.find(row, name="下载"))
    expected = os.path.getsize(os.path.join(content, "clips", "clip0.mp3")), \
        os.path.getsize(os.path.join(content, "clips", "clip1.mp3"))

    def complete():
        files = [f for f in os.listdir(downloads) if f.endswith(".mp3") and not f.startswith(".")]
        return files == [file_name] and os.path.getsize(os.path.join(downloads, file_name)) in expected

    a11y.wait_until(complete, timeout=30, what="the downloaded file")
    # The toast leads to the downloads panel, which lists the finished file.
    a11y.press_named(root, "查看下载")
    a11y.find(root, name="下载列表", role="label")
    a11y.find(root, name=file_name)
    shot("downloads-panel")
    leftovers = [f for f in os.listdir(downloads) if not f.endswith(".mp3")]
    assert not leftovers, f"partial files left: {leftovers}"


if __name__ == "__main__":
    main()
