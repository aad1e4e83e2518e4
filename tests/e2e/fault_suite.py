"""End to end: what a listener sees when a service fails. For each row the
real application starts fresh (its own preference store, cache and download
folder), one fault is set on the stand-in services, the screen that meets it
is driven by accessible names, and then: the failure view the screen owes
(a loading indicator never turns for ever), the process still alive and
quitting cleanly (in a sanitizer build: with no sanitizer report, leaks
checked at exit), nothing stored from the failed response, no partial
download. Where the screen can ask again, the same road is taken once more
after the fault is lifted: it must then work (nothing bad was kept).

Rows are target x fault kind; --target picks one target (ctest runs one
entry per target), --kind narrows the kinds. One services process and one
content tree serve all rows of a run; faults are reset between rows.

Run under a display and a session bus (ctest does):
  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- /usr/bin/python3 \\
      tests/e2e/fault_suite.py --app build/src/orvel \\
      --services build/services/orvel-services --target album
"""
import json
import mmap
import os
import re
import struct
import subprocess
import sys
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402
from harness import SOURCE, https_post  # noqa: E402

# The transfer time-out of catalogue requests, and what the suite allows beyond it.
TRANSFER_TIMEOUT = 30
SLACK = 20
# A download that keeps failing is given up after this long without a byte
# (ORVEL_DOWNLOAD_GIVE_UP_S; 30 minutes in the application).
DOWNLOAD_GIVE_UP = 8

ALBUM_ID = 1101
CATEGORY_ID = 4000
PRESENTER = "cxsk"
LIVE_ARTIST = 1000
AUDIO_PREFIXES = ["/cdn/audio/", "/cdn/recent/", "/cdn/vof/", "/cdn/album/", "/cdn/bible/"]

# What Qt itself still holds at exit (see the file).
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")

# Fault kinds: what the services are told for a faulted path.
KINDS = ["500", "404", "cut", "malformed", "shape", "silent", "stopped"]


def fault_of(kind, shape_body):
    return {
        "500": {"status": 500},
        "404": {"status": 404},
        # 200 and the whole length announced, then the connection drops.
        "cut": {"cut": 7},
        "malformed": {"malformed": True},
        "shape": {"body": shape_body},
        "silent": {"noAnswer": True},
    }.get(kind)


def link_for(path, key, record):
    return f"{path}?{key}=" + urllib.parse.quote(json.dumps(record, ensure_ascii=False, separators=(",", ":")))


def magenta_png(size=48):
    """A small solid picture no screen of the application draws by itself."""
    raw = b"".join(b"\x00" + b"\xff\x00\xff" * size for _ in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Row:
    """One application run with one fault: its folders, its process, its console."""

    def __init__(self, suite, target, kind):
        self.suite, self.run, self.target, self.kind = suite, suite.run, target, kind
        self.dir = os.path.join(self.run.work, "rows", f"{target.name}-{kind}")
        self.prefs = os.path.join(self.dir, "prefs")
        self.cache = os.path.join(self.dir, "cache")
        self.downloads = os.path.join(self.dir, "downloads")
        for d in (self.prefs, self.cache, self.downloads):
            os.makedirs(d)
        self.env = dict(self.run.env, ORVEL_PREFS_DIR=self.prefs, ORVEL_DATA_DIR=os.path.join(self.dir, "data"),
                        XDG_CACHE_HOME=self.cache,
                        ORVEL_DOWNLOAD_DIR=self.downloads, **suite.sanitizer_env, **target.env(kind))
        self.log_path = os.path.join(self.dir, "app.log")
        self.app = None
        # How long a failure may take to show.
        self.wait = target.wait(kind)

    def start(self, *argv):
        self._log = open(self.log_path, "w")
        self.app = subprocess.Popen([self.suite.args.app, *argv], env=self.env, stdout=self._log,
                                    stderr=subprocess.STDOUT)
        return a11y.application("orvel", timeout=40)

    def hand_over(self, link):
        """A second start hands the link to the running window."""
        second = subprocess.run([self.suite.args.app, link], env=self.env, capture_output=True, text=True,
                                timeout=30)
        assert second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr}"

    def alive(self):
        if self.app.poll() is not None:
            raise AssertionError(f"the application ended (code {self.app.returncode})")

    def quit(self):
        """SIGTERM quits through the event loop; anything else is a crash. A
        sanitizer report (a leak found at exit included) fails the row."""
        self.app.terminate()
        try:
            code = self.app.wait(30)
        except subprocess.TimeoutExpired:
            self.app.kill()
            self.app.wait()
            raise AssertionError("the application did not quit on SIGTERM within 30 s")
        self._log.close()
        findings = [line for line in self.console().splitlines()
                    if "Sanitizer" in line or "runtime error:" in line or re.match(r"(Direct|Indirect) leak of", line)]
        assert not findings, "sanitizer findings:\n" + "\n".join(findings[:20])
        assert code == 0, f"the application quit with code {code}"

    def console(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def preferences(self):
        path = os.path.join(self.prefs, "preferences.ini")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def files_in_downloads(self):
        return sorted(os.listdir(self.downloads))


# ------------------------------------------------------------------ what each screen shows

def wait_home(root):
    a11y.find(root, name="电台节目", timeout=40)


def no_spinner(root, row, what):
    """A loading indicator may turn, but it ends within the allowed time."""
    a11y.wait_until(lambda: not a11y.find_all(root, name="加载中"), timeout=row.wait,
                    what=f"the loading indicator of {what} to stop")


def absent(root, names, what):
    shown = [n for n in names if a11y.find_all(root, name=n)]
    assert not shown, f"{what}: {shown} shown from a failed reply"


def back(root):
    a11y.back(root)


class Target:
    name = ""
    shape = "{}"
    # Exact paths and path prefixes that get the fault.
    paths = ()
    prefixes = ()
    # Kinds that make no sense for the target (a binary download has no JSON shape).
    skip = ()
    extra_kinds = ()

    def __init__(self, run):
        self.run = run
        self.content = run.content

    def json_file(self, *parts):
        with open(os.path.join(self.content, *parts), encoding="utf-8") as f:
            return json.load(f)

    def faults(self, kind):
        fault = fault_of(kind, self.shape)
        return [dict(fault, path=p) for p in self.paths] + \
            [dict(fault, path=p, prefix=True) for p in self.prefixes]

    def argv(self):
        return []

    def env(self, kind):
        """What the application's environment gets for a row of this kind."""
        return {}

    def wait(self, kind):
        """How long a failure may take to show: a silent socket holds a request
        until the client's own time-out."""
        return TRANSFER_TIMEOUT + SLACK if kind == "silent" else 20

    def stored(self, row):
        """Nothing kept in the preference store from a failed reply (the
        configuration bases are the only remote values it keeps)."""
        kept = re.findall(r"^(PREF_KEY_CDN_\w+)=", row.preferences(), re.M)
        fetched = [k for k in kept if k not in ("PREF_KEY_CDN_VERSION_URL", "PREF_KEY_CDN_VERSION_URL_POOL")]
        if row.kind == "stopped" or self.name == "config":
            assert not fetched, f"configuration stored although it was never read: {fetched}"


class Config(Target):
    """The configuration documents at start-up: the version document is read,
    the configuration document fails. The home page comes regardless; the
    failure moves to the next configuration host; neither the new version
    number nor any base is stored."""
    name = "config"
    paths = ["/config/default/orvl-cdn-r2.json"]
    shape = '["not", "an", "object"]'

    def drive(self, root, row):
        wait_home(root)
        # The start-up work ends with the rotation, which stores the next host.
        a11y.wait_until(lambda: "PREF_KEY_CDN_VERSION_URL=" in row.preferences(), timeout=row.wait,
                        what="the configuration host to rotate")
        wait_home(root)

    def stored(self, row):
        prefs = row.preferences()
        assert re.search(r"^PREF_KEY_CDN_VERSION_URL=.*pool1", prefs, re.M), \
            "the failed start-up did not move to the first pool host:\n" + prefs
        assert not re.search(r"^PREF_KEY_CDN_VERSION=", prefs, re.M), \
            "the version number was stored although its configuration failed"
        super().stored(row)


class Category(Target):
    """A category's page: its albums come from the remote album list. A failure
    leaves the space under the header empty; the header still names the category."""
    name = "category"
    paths = ["/cdn/albumjson/albums_dlm_otg.json"]
    shape = '[{"id": "one", "name": 7}]'

    def __init__(self, run):
        super().__init__(run)
        with open(os.path.join(SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
            self.category = next(c for c in json.load(f) if c["id"] == CATEGORY_ID)
        albums = self.json_file("cdn", "albumjson", "albums_dlm_otg.json")
        self.albums = [a["name"] for a in albums if a.get("albumCategoryId") == CATEGORY_ID and "hidden" not in a]

    def argv(self):
        return [link_for("/albumCategory", "albumCategory", self.category)]

    def drive(self, root, row):
        a11y.find(root, name=self.category["name"], timeout=40)
        no_spinner(root, row, "the albums")
        absent(root, self.albums, "the category page")
        absent(root, ["Something went wrong", "No albums"], "the category page")
        a11y.find(root, name=self.category["name"])

    def again(self, root, row):
        # The failed list was not cached: the next opening asks again and shows it.
        row.hand_over(self.argv()[0])
        a11y.find(root, name=self.albums[0], role="list item", timeout=30)


class AlbumSongs(Target):
    """An album's song list: the red "Something went wrong"."""
    name = "album"
    paths = [f"/cdn/albumjson/{ALBUM_ID}.json"]
    shape = '{"songs": []}'

    def __init__(self, run):
        super().__init__(run)
        self.songs = self.json_file("cdn", "albumjson", f"{ALBUM_ID}.json")
        self.titles = [s.get("title") or s.get("albumtitle") for s in self.songs]
        self.album = {"id": ALBUM_ID, "name": self.songs[0]["albumName"], "songCount": len(self.songs)}

    def argv(self):
        return [link_for("/album", "album", self.album)]

    def drive(self, root, row):
        a11y.find(root, name="Something went wrong", timeout=row.wait + 20)
        no_spinner(root, row, "the episodes")
        absent(root, self.titles, "the album page")

    def again(self, root, row):
        back(root)
        row.hand_over(self.argv()[0])
        a11y.find(root, name=self.titles[0], role="list item", timeout=30)


class Artists(Target):
    """The presenter grid of a category tab on the first home tab: a failed
    list leaves the tab's page blank (the tabs above it stay); switching away
    and back asks again. With the services stopped the category list fails as
    well and the first home tab stays blank."""
    name = "artists"
    paths = ["/cdn/albumjson/artist.json"]
    shape = '[{"id": 11, "name": ["not", "text"]}]'

    def __init__(self, run):
        super().__init__(run)
        categories = self.json_file("cdn", "albumjson", "artistCategory.json")
        self.tabs = [c["name"] for c in categories]
        self.first = categories[0]
        # The first category's presenters; one may share its name with a tab.
        self.names = [a["name"] for a in self.json_file("cdn", "albumjson", "artist.json")
                      if a.get("artistCategoryId") == self.first["id"] and a["name"] not in self.tabs]
        assert self.names, "the first presenter category has no presenters"

    def open_tab(self, root):
        a11y.press_named(root, self.first["name"], role="page tab", timeout=30)

    def drive(self, root, row):
        wait_home(root)
        if row.kind == "stopped":
            no_spinner(root, row, "the presenter categories")
            time.sleep(1)
            absent(root, self.tabs, "the first home tab")
            return
        self.open_tab(root)
        time.sleep(1)
        no_spinner(root, row, "the presenters")
        absent(root, self.names, "the presenter tab")
        absent(root, ["Something went wrong"], "the presenter tab")

    def again(self, root, row):
        if row.kind == "stopped":
            a11y.press_named(root, "Delmar")
            time.sleep(0.5)
            a11y.press_named(root, "电台节目")
        else:
            a11y.press_named(root, "当日节目", role="page tab")
            time.sleep(0.5)
        self.open_tab(root)
        a11y.wait_until(lambda: any(a11y.find_all(root, name=n) for n in self.names), timeout=30,
                        what="the presenters after switching back")


class Presenter(Target):
    """A presenter opened by short name: its episodes fail, and the page says
    "未获取到资源，请稍后再试" under the plain bar."""
    name = "presenter"
    paths = [f"/cdn/json/all_{PRESENTER}_songs.json"]
    shape = '{"title": "not a list"}'

    def __init__(self, run):
        super().__init__(run)
        self.titles = [s["title"] for s in self.json_file("cdn", "json", f"all_{PRESENTER}_songs.json")]

    def argv(self):
        return [f"/p?p={PRESENTER}"]

    def drive(self, root, row):
        a11y.find(root, name="未获取到资源，请稍后再试", timeout=row.wait + 20)
        no_spinner(root, row, "the episodes")
        absent(root, self.titles, "the presenter page")

    def again(self, root, row):
        back(root)
        row.hand_over(self.argv()[0])
        a11y.find(root, name=self.titles[-1], role="list item", timeout=30)


class PastAlbums(Target):
    """A presenter's past albums: a failed list leaves the area under the
    title bar blank."""
    name = "past-albums"
    paths = [f"/cdn/albumjson/{PRESENTER}_albums.json"]
    shape = '[{"id": 1, "title": 2019}]'

    def __init__(self, run):
        super().__init__(run)
        self.titles = [p["title"] for p in self.json_file("cdn", "albumjson", f"{PRESENTER}_albums.json")]
        self.episodes = [s["title"] for s in self.json_file("cdn", "json", f"all_{PRESENTER}_songs.json")]

    def argv(self):
        return [f"/p?p={PRESENTER}"]

    def open_past(self, root):
        a11y.find(root, name=self.episodes[-1], role="list item", timeout=40)
        a11y.press_named(root, "专辑", role="push button")

    def drive(self, root, row):
        if row.kind == "stopped":
            # Nothing of the presenter can be read: the page's own failure.
            a11y.find(root, name="未获取到资源，请稍后再试", timeout=row.wait + 20)
            return
        self.open_past(root)
        time.sleep(1)
        no_spinner(root, row, "the past albums")
        absent(root, self.titles, "the past-albums page")
        absent(root, ["Something went wrong"], "the past-albums page")

    def again(self, root, row):
        if row.kind == "stopped":
            back(root)
            row.hand_over(self.argv()[0])
        else:
            back(root)
        self.open_past(root)
        a11y.find(root, name=self.titles[0], timeout=30)


class Search(Target):
    """A search that fails: the first text again and "oops try again!"; the
    typed term stays in the field."""
    name = "search"
    paths = ["/search/api/app/song/filter-artist-album-song"]
    shape = '{"artists": "none", "albums": 3}'
    term = "恩典"

    def drive(self, root, row):
        from home_flow import type_text
        wait_home(root)
        a11y.press_named(root, "搜索", role="push button")
        field = a11y.find(root, name="Search Here")
        type_text(field, self.term)
        a11y.find(root, name="oops try again!", timeout=row.wait + 5)
        a11y.find(root, name="Find some fancy contents ✨", timeout=5)
        assert a11y.text_of(field) == self.term, "the typed term did not stay"


class ShortLink(Target):
    """Sharing the application: the invitation is not shared without its short
    link, and the toast says so. A reply without a usable code (not JSON, or
    JSON without a code) shares the long link."""
    name = "shortlink"
    paths = ["/t/"]
    shape = '{"tinyUrl": 42}'

    def drive(self, root, row):
        wait_home(root)
        a11y.press_named(root, "分享", role="push button")
        if row.kind in ("malformed", "shape"):
            # A reply without a usable code is no failure: the long link is shared.
            link = a11y.find(root, name="链接", timeout=20)
            a11y.wait_until(lambda: link.description.endswith("/share/share.html"), timeout=20,
                            what="the long link")
            return
        a11y.find(root, name="分享失败：暂时无法生成邀请链接，请稍后再试", timeout=row.wait)
        a11y.wait_until(lambda: not a11y.find_all(root, name="正在生成链接"), timeout=10,
                        what="the share dialog to stop waiting")


class Audio(Target):
    """An episode whose audio cannot be had: the play page opens, nothing
    plays, the play button offers play again, the position stays at the start."""
    name = "audio"
    paths = []
    prefixes = AUDIO_PREFIXES
    shape = '{"not": "audio"}'
    skip = ("shape",)

    def __init__(self, run):
        super().__init__(run)
        self.songs = self.json_file("cdn", "albumjson", f"{ALBUM_ID}.json")
        self.album = {"id": ALBUM_ID, "name": self.songs[0]["albumName"], "songCount": len(self.songs)}
        self.first = self.songs[0].get("title") or self.songs[0].get("albumtitle")

    def argv(self):
        return [link_for("/album", "album", self.album)]

    def open_player(self, root):
        a11y.press_named(root, self.first, role="list item", timeout=40)
        return a11y.find(root, name="播放进度", timeout=20)

    def drive(self, root, row):
        if row.kind == "stopped":
            a11y.find(root, name="Something went wrong", timeout=40)
            return
        progress = self.open_player(root)
        not_playing(root, progress, row)

    def again(self, root, row):
        if row.kind == "stopped":
            back(root)
            row.hand_over(self.argv()[0])
            progress = self.open_player(root)
            a11y.wait_until(lambda: a11y.value_of(progress) > 0.01, timeout=40, what="the episode to play")
            return
        progress = a11y.find(root, name="播放进度")
        # A stream broken midway is got back by itself; otherwise the listener
        # presses play. The first open, left pending by a cut or malformed body,
        # may still finish by itself once the fault is lifted: a press landing
        # just as it starts pauses it, and the listener, offered play again,
        # presses again.
        presses = 0
        last_press = None
        deadline = time.monotonic() + 40
        while a11y.value_of(progress) <= 0.01:
            now = time.monotonic()
            if now >= deadline:
                # What the page showed, for a failure that does not come back on demand.
                shown = [name for name in ("播放", "暂停", "网络中断，正在重新连接…") if a11y.find_all(root, name=name)]
                raise AssertionError(f"the episode does not play once the fault is lifted "
                                     f"(play pressed {presses} times; the page shows "
                                     f"{shown or 'none of play, pause, reconnecting'})")
            if (last_press is None or now - last_press > 5) and \
                    not a11y.find_all(root, name="网络中断，正在重新连接…"):
                buttons = a11y.find_all(root, name="播放", role="push button")
                if buttons:
                    a11y.press(buttons[0])
                    presses += 1
                    last_press = now
            time.sleep(0.5)


def not_playing(root, progress, row):
    """What a listener sees when the audio cannot be had: after a while (past
    the time-out for a silent host) the button offers play, or the page says
    it reconnects; the position has not moved."""
    time.sleep(TRANSFER_TIMEOUT + 10 if row.kind == "silent" else 6)
    assert a11y.find_all(root, name="播放", role="push button") or \
        a11y.find_all(root, name="网络中断，正在重新连接…"), "the page shows playing without audio"
    assert a11y.value_of(progress) <= 0.001, "the position moves without audio"


class Live(Target):
    """The live channel when its stream fails: not playing or reconnecting, no crash."""
    name = "live"
    paths = ["/live/lumetra.mp3"]
    shape = '{"not": "audio"}'
    skip = ("shape",)

    def __init__(self, run):
        super().__init__(run)
        self.artist = next(a for a in self.json_file("cdn", "albumjson", "artist.json") if a["id"] == LIVE_ARTIST)

    def argv(self):
        return [link_for("/artist", "artist", self.artist)]

    def drive(self, root, row):
        a11y.find(root, name=self.artist["name"], role="heading", timeout=40)
        items = []
        a11y.wait_until(lambda: items.extend(a11y.find_all(root, role="list item")) or items, timeout=30,
                        what="the live channel's row")
        a11y.press(items[0])
        a11y.find(root, name="● 直播", timeout=20)
        if row.kind == "cut":
            # Each connection gives a moment of sound before it breaks: the
            # page says it reconnects, and it keeps trying.
            a11y.find(root, name="网络中断，正在重新连接…", timeout=30)
            return
        progress = a11y.find(root, name="播放进度", timeout=20)
        not_playing(root, progress, row)


class Download(Target):
    """A download that meets a fault. A 404 fails at once: "音频下载失败" with
    the failure's text. A 500 is tried again (the panel's row says it waits to
    try again) until the give-up, shortened here to DOWNLOAD_GIVE_UP seconds,
    then fails with a message that says so. A body cut midway goes on from
    where it stopped, cut after cut, and the file arrives whole. A silent host
    holds the download (no failure, the row still running) until it answers
    again, and then the file arrives whole. Whatever happened, the download
    folder holds only whole files (no partial file, no hidden staging file),
    and once the fault is lifted the download works."""
    name = "download"
    paths = []
    prefixes = AUDIO_PREFIXES
    skip = ("malformed", "shape")

    def __init__(self, run):
        super().__init__(run)
        self.songs = self.json_file("cdn", "albumjson", f"{ALBUM_ID}.json")
        self.album = {"id": ALBUM_ID, "name": self.songs[0]["albumName"], "songCount": len(self.songs)}
        self.first = self.songs[0].get("title") or self.songs[0].get("albumtitle")
        self.clips = []
        for name in sorted(os.listdir(os.path.join(self.content, "clips"))):
            with open(os.path.join(self.content, "clips", name), "rb") as f:
                self.clips.append(f.read())

    def argv(self):
        return [link_for("/album", "album", self.album)]

    def env(self, kind):
        return {"ORVEL_DOWNLOAD_GIVE_UP_S": str(DOWNLOAD_GIVE_UP)} if kind == "500" else {}

    def wait(self, kind):
        return DOWNLOAD_GIVE_UP + SLACK if kind == "500" else 20

    def faults(self, kind):
        faults = super().faults(kind)
        if kind == "cut":
            # Each answer (the whole file, then each range) is cut after a third
            # of the smallest clip: the download needs a few attempts.
            third = min(len(c) for c in self.clips) // 3
            faults = [dict(f, cut=third) for f in faults]
        return faults

    def press_download(self, root):
        a11y.find(root, name=self.first, role="list item", timeout=40)
        a11y.press(a11y.find(root, name="下载", role="push button"))

    def open_panel(self, root):
        a11y.press_named(root, "下载列表", role="push button", timeout=10)
        a11y.find(root, name="下载列表", role="label", timeout=10)

    def whole_files(self, row):
        """The visible .mp3 files, each byte for byte one of the clips."""
        names = [n for n in row.files_in_downloads() if not n.startswith(".")]
        for n in names:
            with open(os.path.join(row.downloads, n), "rb") as f:
                assert f.read() in self.clips, f"{n} is not the whole file"
        return names

    def arrives_whole(self, root, row):
        a11y.find(root, prefix="音频成功下载到目录：", timeout=60)
        a11y.wait_until(lambda: len(self.whole_files(row)) >= 1, timeout=10, what="the whole file")

    def drive(self, root, row):
        if row.kind == "stopped":
            a11y.find(root, name="Something went wrong", timeout=40)
            return
        self.press_download(root)
        if row.kind == "404":
            a11y.find(root, prefix="音频下载失败request failed: ", timeout=row.wait)
            return
        self.open_panel(root)
        if row.kind == "silent":
            # Held, not failed: the row runs, and nothing is named yet.
            time.sleep(6)
            assert not a11y.find_all(root, prefix="音频下载失败"), "a silent host failed the download"
            a11y.find(root, name="取消下载", role="push button")
            assert not self.whole_files(row), "a file was named while the host was silent"
            return
        # The panel shows the overall progress while the download runs.
        overall = re.compile(r"^[\d.]+ (B|KB|MB) / ([\d.]+ (B|KB|MB)|大小未知)$")
        a11y.wait_until(lambda: any(overall.match(n.name) for n in a11y.find_all(root, role="label")),
                        timeout=10, what="the overall progress")
        if row.kind == "cut":
            # Each cut waits a second before the next range; the row's note
            # shows only in those seconds, so the console tells the attempts.
            self.arrives_whole(root, row)
            drops = row.console().count("download dropped (transfer broken off")
            assert drops >= 2, f"the download went on after {drops} cuts, not from several ranges"
            return
        # Between attempts the row says it waits to try again.
        a11y.find(root, prefix="网络中断，", timeout=30)
        a11y.find(root, prefix=f"音频下载失败gave up after {DOWNLOAD_GIVE_UP} s without progress: ",
                  timeout=row.wait)
        assert not row.files_in_downloads(), f"left in the download folder: {row.files_in_downloads()}"

    def again(self, root, row):
        if row.kind == "stopped":
            return
        if row.kind == "silent":
            # Released (with a 503) when the fault is lifted: tried again, whole.
            self.arrives_whole(root, row)
            return
        if row.kind == "cut":
            return
        if a11y.find_all(root, name="关闭", role="push button"):
            a11y.press_named(root, "关闭", role="push button")
        self.press_download(root)
        self.arrives_whole(root, row)

    def stored(self, row):
        super().stored(row)
        hidden = [n for n in row.files_in_downloads() if n.startswith(".")]
        assert not hidden, f"left in the download folder: {hidden}"
        self.whole_files(row)


class Pictures(Target):
    """Pictures that fail (the category pictures of the "Delmar" tab): the
    placeholders stand in (no picture from a failed reply is drawn), the cells
    keep their names, and the disk cache keeps nothing of the failed replies.
    The row without a fault shows that the check can fail."""
    name = "pictures"
    paths = []
    prefixes = ["/cdn/img/"]
    shape = '{"not": "a picture"}'
    extra_kinds = ("none",)

    def __init__(self, run):
        super().__init__(run)
        with open(os.path.join(SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
            self.categories = [c for c in json.load(f) if c["id"] in (4000, 4001, 4002)]
        img = os.path.join(self.content, "cdn", "img")
        picture = magenta_png()
        for c in self.categories:
            path = os.path.join(img, c["image"])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(picture)

    def magenta_shown(self):
        shot = os.path.join(self.run.work, "pictures.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        mean = subprocess.run(["convert", shot, "-fuzz", "12%", "-fill", "black", "+opaque", "#FF00FF",
                               "-fill", "white", "-opaque", "#FF00FF", "-colorspace", "Gray", "-format",
                               "%[fx:mean]", "info:"], capture_output=True, text=True, check=True).stdout
        return float(mean) > 0.0005

    def drive(self, root, row):
        wait_home(root)
        a11y.press_named(root, "Delmar")
        for c in self.categories:
            a11y.find(root, name=c["name"], timeout=30)
        if row.kind == "none":
            a11y.wait_until(self.magenta_shown, timeout=30, what="the pictures to be drawn")
            return
        # Give the pictures their time (a silent host holds them).
        time.sleep(6 if row.kind != "silent" else TRANSFER_TIMEOUT + 5)
        assert not self.magenta_shown(), "a picture from a failed reply is drawn"
        for c in self.categories:
            a11y.find(root, name=c["name"], timeout=5)

    def again(self, root, row):
        if row.kind == "none":
            return
        # Once the host answers again, a new visit draws the pictures.
        a11y.press_named(root, "电台节目")
        time.sleep(0.5)
        a11y.press_named(root, "Delmar")
        a11y.wait_until(self.magenta_shown, timeout=30, what="the pictures after the fault is lifted")

    def cached_pictures(self, row):
        kept = []
        for dirpath, _, files in os.walk(row.cache):
            for name in files:
                with open(os.path.join(dirpath, name), "rb") as f:
                    if b"/cdn/img/" in f.read():
                        kept.append(name)
        return kept

    def while_failing(self, row):
        """Before the fault is lifted: the disk cache holds nothing of the
        failed replies (a 200 that was no picture included)."""
        if row.kind == "none":
            a11y.wait_until(lambda: self.cached_pictures(row), timeout=10, what="the pictures in the cache")
            return
        a11y.wait_until(lambda: not self.cached_pictures(row), timeout=10,
                        what="the cache to hold nothing of the failed pictures")


TARGETS = [Config, Category, AlbumSongs, Artists, Presenter, PastAlbums, Search, ShortLink, Audio, Live,
           Download, Pictures]


def sanitizer_env(app, work):
    """For an AddressSanitizer build: leaks checked at exit, what Qt itself
    keeps suppressed. What the caller set comes last, so its options win."""
    with open(app, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as image:
        if image.find(b"__asan_init") < 0:
            return {}

    def joined(ours, name, sep=":"):
        return sep.join(o for o in (ours, os.environ.get(name)) if o)

    # Libraries closed before exit stay loaded, so what they hold is scanned (see the source).
    keep_loaded = os.path.join(work, "libraries_kept_loaded.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", keep_loaded,
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "libraries_kept_loaded.c")],
                   check=True)
    return {
        "ASAN_OPTIONS": joined("detect_leaks=1", "ASAN_OPTIONS"),
        "LSAN_OPTIONS": joined(f"suppressions={LEAK_SUPPRESSIONS}", "LSAN_OPTIONS"),
        "LD_PRELOAD": joined(keep_loaded, "LD_PRELOAD", " "),
    }


class Suite:
    def __init__(self, args, run):
        self.args, self.run = args, run
        self.sanitizer_env = sanitizer_env(args.app, run.work)

    def control(self, body):
        status, _, reply = https_post(f"https://{self.run.base}/__control", self.run.ca, json.dumps(body).encode())
        assert status == 200, f"the services refused the fault {body}: {status} {reply!r}"

    def reset(self):
        status, _, _ = https_post(f"https://{self.run.base}/__control/reset", self.run.ca, b"")
        assert status == 200

    def one(self, target, kind):
        row = Row(self, target, kind)
        stopped = kind == "stopped"
        if stopped:
            self.run.stop_services()
        elif kind != "none":
            for body in target.faults(kind):
                self.control(body)
        started = time.monotonic()
        try:
            root = row.start(*target.argv())
            target.drive(root, row)
            row.alive()
            if hasattr(target, "while_failing"):
                target.while_failing(row)
            again = getattr(target, "again", None)
            if again:
                # Lift the fault: the screen works again, so nothing bad was kept.
                if stopped:
                    self.run.start_services(port=self.run.port)
                    stopped = False
                else:
                    self.reset()
                again(root, row)
                row.alive()
            row.quit()
            target.stored(row)
        except BaseException:
            if self.args.dump and row.app and row.app.poll() is None:
                try:
                    a11y.dump(a11y.application("orvel", timeout=2))
                except Exception:
                    pass
            if row.app and row.app.poll() is None:
                row.app.kill()
                row.app.wait()
            print(f"--- {target.name}/{kind}: console (last lines) ---\n" + row.console()[-4000:])
            raise
        finally:
            if self.args.logs:
                os.makedirs(self.args.logs, exist_ok=True)
                with open(os.path.join(self.args.logs, f"{target.name}-{kind}.log"), "w") as f:
                    f.write(row.console())
            if stopped:
                self.run.start_services(port=self.run.port)
            else:
                self.reset()
        return time.monotonic() - started


def main():
    def extra(parser):
        parser.add_argument("--target", action="append", choices=[t.name for t in TARGETS],
                            help="the targets to run (all when not given)")
        parser.add_argument("--kind", action="append", choices=KINDS + ["none"],
                            help="the fault kinds to run (all when not given)")
        parser.add_argument("--logs", help="folder to keep each row's application console in")
        parser.add_argument("--keep-going", action="store_true", help="run every row, report failures at the end")

    args = harness.arguments(__doc__, extra)
    chosen = [t for t in TARGETS if not args.target or t.name in args.target]
    failures, passed = [], 0
    with harness.Session(args, "faults", test_control=True) as run:
        suite = Suite(args, run)
        for target_type in chosen:
            target = target_type(run)
            kinds = [k for k in list(target.extra_kinds) + KINDS if k not in target.skip]
            for kind in kinds:
                if args.kind and kind not in args.kind:
                    continue
                name = f"{target.name}/{kind}"
                try:
                    took = suite.one(target, kind)
                    passed += 1
                    print(f"row {name}: passed ({took:.0f} s)", flush=True)
                except Exception as e:
                    print(f"row {name}: FAILED: {e}", flush=True)
                    failures.append(name)
                    if not args.keep_going:
                        raise
    if failures:
        print(f"fault suite: {len(failures)} rows failed: {', '.join(failures)}")
        sys.exit(1)
    print(f"fault suite: {passed} rows passed")


if __name__ == "__main__":
    main()
